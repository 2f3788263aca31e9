// Whole files read and written in one call, and texts split into lines, for tests that look
// at what a program or an export wrote. Reading or writing that fails throws
// std::runtime_error naming the file, so that a missing output fails its test plainly.
#pragma once

#include <string>
#include <vector>

namespace test_support {

std::string ReadFile(const std::string& path);
// Creates or truncates the file.
void WriteFile(const std::string& path, const std::string& content);
bool Exists(const std::string& path);

// The lines of a text, without their line feeds: "a\nb\n" and "a\nb" give {"a", "b"}.
std::vector<std::string> Lines(const std::string& text);

}  // namespace test_support
