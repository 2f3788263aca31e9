// Writes and reads a sequence of typed items as one line of text. The text is printable
// ASCII without blanks, quotes or backslashes, so it survives a copy-paste through a shell
// and a JSON file: items are separated by commas; numbers are decimal ("8", "-3"); a
// double is "d" and its shortest exact decimal form; a text is "s" and its characters,
// with every byte outside [A-Za-z0-9._~-] written as %XX; a channel is "c-" for the
// undefined channel, else "c" device "." index.
//   defaults of a record:  sQuobeSPIAnalyzer,c-,c-,c0.2,c-,0,8,0,0,0
// Reading never runs past the end of the text; a missing or malformed item makes the
// extraction operator answer false and leaves its target unchanged. An item reads only in
// the form that the archive writes: "08", "+8", "c0.02" and "d1.50" are malformed. The archive
// keeps how its text was read (host/sdk/ArchiveReading.h) and, when it goes, hands that to the
// thread's diagnostics scope, where the host looks after a plug-in has loaded its settings.
#pragma once

#include <deque>
#include <string>

#include "host/sdk/ArchiveReading.h"
#include "host/types/AnalyzerTypes.h"

class SimpleArchive {
  public:
    SimpleArchive();
    ~SimpleArchive();
    SimpleArchive(const SimpleArchive&) = delete;
    SimpleArchive& operator=(const SimpleArchive&) = delete;

    // Starts reading `archive_string` from its first item.
    void SetString(const char* archive_string);
    // The text written so far.
    const char* GetString();

    bool operator<<(U64 data);
    bool operator<<(U32 data);
    bool operator<<(S64 data);
    bool operator<<(S32 data);
    bool operator<<(double data);
    bool operator<<(bool data);
    bool operator<<(const char* data);
    bool operator<<(Channel& data);

    bool operator>>(U64& data);
    bool operator>>(U32& data);
    bool operator>>(S64& data);
    bool operator>>(S32& data);
    bool operator>>(double& data);
    bool operator>>(bool& data);
    // Points `data` at the archive's own copy of the text, valid while the archive lives.
    bool operator>>(char const*& data);
    bool operator>>(Channel& data);

    // How the text given to SetString has been read so far.
    host::ArchiveReading Reading() const;

  private:
    void BeginItem();
    // Takes the next item's characters; false at the end of the text.
    bool NextItem(std::string& item);
    // Takes the next item and parses it; a missing or malformed item is noted as a fault.
    template <typename Parse>
    bool ReadItem(const char* expected, Parse parse);
    std::size_t ItemsLeft() const;

    std::string mWritten;
    std::string mReading;
    bool mReadingGiven = false;
    std::size_t mPosition = 0;
    std::size_t mItemsRead = 0;
    std::optional<host::ArchiveFault> mFirstFault;
    // Storage behind every text read; a deque keeps earlier texts in place as it grows.
    std::deque<std::string> mTexts;
};
