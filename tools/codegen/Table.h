#pragma once
// The common core of our code generators: a readable table (one row a line, cells separated by
// blanks, '#' starts a comment), the errors found in it, and output files that are rewritten only
// when their text changes, so an unchanged table rebuilds nothing.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvalo::codegen {

struct TableRow {
    int line = 0;  // 1-based line of the source file
    std::vector<std::string> cells;
};

struct Table {
    std::string path;  // names the table in error messages
    std::vector<TableRow> rows;
};

// Splits text into rows; blank and comment-only lines give no row.
Table ParseTable(std::string_view text, std::string path);

// Reads and parses a table file; false with `error` set when the file cannot be read.
bool ReadTable(const std::string& path, Table& table, std::string& error);

// Errors in the "path:line: text" form compilers use, so editors can jump to them.
class Diagnostics {
public:
    void Error(const Table& table, int line, const std::string& text);
    void Error(const std::string& text);
    bool Failed() const { return !mErrors.empty(); }
    const std::vector<std::string>& Errors() const { return mErrors; }

private:
    std::vector<std::string> mErrors;
};

struct GeneratedFile {
    std::string name;  // relative to the output folder
    std::string text;
};

// Writes each file under `folder` (made when missing) unless it already holds the same text.
// False with `error` set on the first file that could not be written.
bool WriteFiles(const std::string& folder, const std::vector<GeneratedFile>& files, std::string& error);

// A generator's command line, TABLE OUTPUT-FOLDER (`usage` is the line a wrong one is answered
// with): the table read, `generate` makes the files from it (false when the table is at fault,
// having said why on stderr), and they are written. 0 when written, 1 on a fault, 2 on a wrong
// command line.
int RunTableGenerator(int argc, const char* const* argv, const char* usage,
                      const std::function<bool(const Table&, std::vector<GeneratedFile>&)>& generate);

}  // namespace corvalo::codegen
