#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "platform/os/OSReport.h"
#include "scaffold/GameLua.h"
#include "scaffold/InputMap.h"

namespace Vyk::Input {

namespace {

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }

}  // namespace

cInputPreProcessor::~cInputPreProcessor() { delete[] mOutputBuf; }

void cInputPreProcessor::Put(char c) {
    if (mOutputTop + 1 >= kMaxOutput) {
        mTruncated = true;
        return;
    }
    if (mOutputTop + 1 >= mOutputLen) {
        const size_t grown = std::min(kMaxOutput, std::max(mOutputLen + 1024, mOutputLen + mOutputLen / 2));
        char* buf = new char[grown];
        if (mOutputTop) std::memcpy(buf, mOutputBuf, mOutputTop);
        delete[] mOutputBuf;
        mOutputBuf = buf;
        mOutputLen = grown;
    }
    mOutputBuf[mOutputTop++] = c;
    mOutputBuf[mOutputTop] = 0;
}

void cInputPreProcessor::PutText(const char* text) {
    for (; *text; ++text) Put(*text);
}

void cInputPreProcessor::PutMarker(int line, const char* fileName) {
    char marker[300];
    std::snprintf(marker, sizeof marker, "# %d \"%s\"\n", line, fileName);
    PutText(marker);
}

void cInputPreProcessor::LimitError(const char* fileName, int line, const char* what) {
    ++mNumErrors;
    OSReport("%s(%d): %s\n", fileName, line, what);
}

char* cInputPreProcessor::LoadFileSize(const char* path, int* size) {
    delete[] mOutputBuf;
    mOutputLen = 2048;
    mOutputBuf = new char[mOutputLen];
    mOutputBuf[0] = 0;
    mOutputTop = 0;
    mTruncated = false;
    mNumErrors = 0;
    mNumIncludes = 0;
    const char* slash = std::strrchr(path, '/');
    const std::string dir = slash ? std::string(path, size_t(slash - path + 1)) : std::string();
    ReadFile(dir.c_str(), slash ? slash + 1 : path, 0);
    if (mTruncated) LimitError(path, 1, "merged input map exceeds 1 MiB; the rest is dropped");
    *size = int(mOutputTop);
    char* out = mOutputBuf;
    mOutputBuf = nullptr;
    mOutputLen = mOutputTop = 0;
    return out;
}

void cInputPreProcessor::ReadFile(const char* dir, const char* name, int depth) {
    const std::string fileName = std::string(dir) + name;
    PutMarker(1, fileName.c_str());
    char full[kGameLuaFullPathSize];
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Get();
    if (!loader || !GameLuaGetFullPath(fileName.c_str(), full)) return;
    uint32_t length = 0;
    Qe::Allocator::ICoreAllocator* allocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
    char* data = static_cast<char*>(loader->SyncLoad(full, &length, 0, 16, allocator));
    if (!data) return;
    const char* slash = std::strrchr(fileName.c_str(), '/');
    const std::string ownDir = slash ? fileName.substr(0, size_t(slash - fileName.c_str() + 1)) : std::string();
    tInputSource src;
    src.Data = data;
    src.DataLen = length;
    Process(src, ownDir.c_str(), fileName.c_str(), depth);
    allocator->Free(data);
}

int cInputPreProcessor::NextChar(tInputSource& src) {
    mCurrentChar = src.ReadPtr < src.DataLen ? static_cast<unsigned char>(src.Data[src.ReadPtr++]) : -1;
    if (mCurrentChar == '\n') ++src.LineNumber;
    return mCurrentChar;
}

int cInputPreProcessor::PeekChar(const tInputSource& src) const {
    return src.ReadPtr < src.DataLen ? static_cast<unsigned char>(src.Data[src.ReadPtr]) : -1;
}

void cInputPreProcessor::Process(tInputSource& src, const char* dir, const char* fileName, int depth) {
    bool lineStart = true;
    for (;;) {
        if (mTruncated) return;
        int c = PeekChar(src);
        if (c < 0) return;
        if (lineStart) {
            while (IsBlank(PeekChar(src))) Put(char(NextChar(src)));
            lineStart = false;
            if (PeekChar(src) == '#') {
                NextChar(src);
                const int directiveLine = src.LineNumber;
                while (IsBlank(PeekChar(src))) NextChar(src);
                char command[16] = {};
                int n = 0;
                while (n < 15 && std::isalpha(PeekChar(src))) command[n++] = char(NextChar(src));
                bool good = false;
                std::string name;
                if (std::strcmp(command, "include") == 0) {
                    while (IsBlank(PeekChar(src))) NextChar(src);
                    if (PeekChar(src) == '"') {
                        NextChar(src);
                        while (PeekChar(src) >= 0 && PeekChar(src) != '"' && !IsLineEnd(PeekChar(src)))
                            name += char(NextChar(src));
                        if (PeekChar(src) == '"') {
                            NextChar(src);
                            while (IsBlank(PeekChar(src))) NextChar(src);
                            good = PeekChar(src) < 0 || IsLineEnd(PeekChar(src));
                        }
                    }
                }
                // The rest of the line goes, the line end is kept for the numbering.
                while (PeekChar(src) >= 0 && PeekChar(src) != '\n') NextChar(src);
                const bool hadLineEnd = PeekChar(src) == '\n';
                if (hadLineEnd) NextChar(src);
                lineStart = true;
                if (!good) {
                    if (hadLineEnd) Put('\n');
                    continue;
                }
                if (depth + 1 >= kMaxIncludeDepth) {
                    LimitError(fileName, directiveLine, "includes nested too deeply");
                } else if (mNumIncludes >= kMaxIncludes) {
                    LimitError(fileName, directiveLine, "too many includes; this one is left out");
                } else if (char full[kGameLuaFullPathSize]; !GameLuaGetFullPath(name.c_str(), full) ||
                                                             !GameLuaGetFullPath((std::string(dir) + name).c_str(), full)) {
                    // The name comes from data: confined like script paths, itself and joined.
                    LimitError(fileName, directiveLine, "include name leaves the data folder");
                } else {
                    ++mNumIncludes;
                    ReadFile(dir, name.c_str(), depth + 1);
                }
                PutMarker(directiveLine + 1, fileName);
                continue;
            }
        }
        c = NextChar(src);
        if (c == '\n') {
            Put('\n');
            lineStart = true;
        } else if (c == '/' && PeekChar(src) == '/') {
            while (PeekChar(src) >= 0 && PeekChar(src) != '\n') NextChar(src);
        } else if (c == '/' && PeekChar(src) == '*') {
            NextChar(src);
            bool sawLineEnd = false;
            for (;;) {
                const int d = NextChar(src);
                if (d < 0) return;  // an unterminated comment ends the file
                if (d == '\n') {
                    Put('\n');
                    sawLineEnd = true;
                } else if (d == '*' && PeekChar(src) == '/') {
                    NextChar(src);
                    break;
                }
            }
            if (!sawLineEnd) Put(' ');
        } else {
            Put(char(c));
        }
    }
}

}  // namespace Vyk::Input
