#include "tools/codegen/Table.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvalo::codegen {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool ReadFile(const std::filesystem::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

}  // namespace

Table ParseTable(std::string_view text, std::string path) {
    Table table;
    table.path = std::move(path);
    int line = 0;
    while (!text.empty()) {
        ++line;
        size_t end = text.find('\n');
        std::string_view row = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (size_t hash = row.find('#'); hash != std::string_view::npos) row = row.substr(0, hash);
        TableRow parsed;
        parsed.line = line;
        size_t at = 0;
        while (at < row.size()) {
            while (at < row.size() && IsBlank(row[at])) ++at;
            size_t start = at;
            while (at < row.size() && !IsBlank(row[at])) ++at;
            if (at > start) parsed.cells.emplace_back(row.substr(start, at - start));
        }
        if (!parsed.cells.empty()) table.rows.push_back(std::move(parsed));
    }
    return table;
}

bool ReadTable(const std::string& path, Table& table, std::string& error) {
    std::string text;
    if (!ReadFile(path, text)) {
        error = path + ": cannot read the table";
        return false;
    }
    table = ParseTable(text, path);
    return true;
}

void Diagnostics::Error(const Table& table, int line, const std::string& text) {
    mErrors.push_back(table.path + ":" + std::to_string(line) + ": " + text);
}

void Diagnostics::Error(const std::string& text) { mErrors.push_back(text); }

bool WriteFiles(const std::string& folder, const std::vector<GeneratedFile>& files, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = folder + ": cannot make the folder: " + ec.message();
        return false;
    }
    for (const GeneratedFile& file : files) {
        std::filesystem::path path = std::filesystem::path(folder) / file.name;
        std::string old;
        if (ReadFile(path, old) && old == file.text) continue;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << file.text;
        out.close();
        if (!out) {
            error = path.string() + ": cannot write the file";
            return false;
        }
    }
    return true;
}

int RunTableGenerator(int argc, const char* const* argv, const char* usage,
                      const std::function<bool(const Table&, std::vector<GeneratedFile>&)>& generate) {
    if (argc != 3) {
        std::fputs(usage, stderr);
        return 2;
    }
    Table table;
    std::string error;
    if (!ReadTable(argv[1], table, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<GeneratedFile> files;
    if (!generate(table, files)) return 1;
    if (!WriteFiles(argv[2], files, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace corvalo::codegen
