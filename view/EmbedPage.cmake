# Writes OUTPUT, a C++ source that holds the page's files as raw string literals:
#   cmake -DOUTPUT=PageAssets.cpp -DHTML=view.html "-DSCRIPTS=model.js;view.js;start.js"
#         -DSTYLE=view.css -P EmbedPage.cmake
# With -DSCRIPT_NAME=Name, only the joined script, as the function Name().
# The script files are joined in the order given into one function, so that they share one
# scope in strict mode and add nothing to the page's globals but what they set on window.
set(delimiter "quobe_page")

function(read_page_file file out)
  file(READ "${file}" content)
  string(FIND "${content}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} contains the literal's delimiter")
  endif()
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED SCRIPT_NAME)
  read_page_file("${HTML}" template)
  read_page_file("${STYLE}" style)
endif()
set(script "\"use strict\";\n(function () {\n")
foreach(file IN LISTS SCRIPTS)
  read_page_file("${file}" content)
  string(APPEND script "${content}\n")
endforeach()
string(APPEND script "})();\n")

set(body "// Generated from view/page by view/EmbedPage.cmake; edit the page's files instead.\n")
string(APPEND body "#include \"view/PageAssets.h\"\n\nnamespace view {\n")
function(append_literal name text)
  string(APPEND body "\nstd::string_view ${name}() {\n")
  string(APPEND body "    static constexpr char kText[] = R\"${delimiter}(${text})${delimiter}\";\n")
  string(APPEND body "    return {kText, sizeof kText - 1};\n}\n")
  set(body "${body}" PARENT_SCOPE)
endfunction()
if(DEFINED SCRIPT_NAME)
  append_literal(${SCRIPT_NAME} "${script}")
else()
  append_literal(PageTemplate "${template}")
  append_literal(PageScript "${script}")
  append_literal(PageStyle "${style}")
endif()
string(APPEND body "\n}  // namespace view\n")
file(WRITE "${OUTPUT}.tmp" "${body}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
