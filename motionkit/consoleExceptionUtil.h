#pragma once
// The kit's console output: the print hook, its diagnostics with the "RuRode: " prefix (an
// error ends the program), the halt routine and the silent sink for load and validation messages.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace RuRode {

using printFunction = int (*)(const char* format, ...);

int dolphinPrintF(const char* format, ...) __attribute__((format(printf, 1, 2)));  // to OSVReport, returns 0
extern printFunction ikPrintF;  // every kit output goes through it

[[noreturn]] void ikError();               // halts with exit code 1
[[noreturn]] void ikExit(int32_t code);    // prints "Machine halt." and ends the program
int ikVSPrintF(char* buffer, size_t size, const char* format, va_list args);

class consoleExceptionUtil {
public:
    static void ignoref(const char* format, ...);  // the silent sink: discards the message
    static void notImplemented() { ignoref("Not implemented"); }  // an operation the kit leaves out
    // Where the silent sink's messages go when set (tests watch refusals through it); null discards.
    using sinkFunction = void (*)(const char* text);
    static sinkFunction silentSink;

    static int32_t getVerbose() { return verbose; }
    static void setVerbose(int32_t level) { verbose = level; }

    static int32_t verbose;      // -1 forces the current message out; 2 or more shows information
    static bool showWarnings;
    static bool fatalWarnings;
    static bool prolix;          // information also carries the prefix
    static const char* lastFile;
    static int lastLine;

    // One diagnostic, made on the stack for one message.
    class consoleMsgClass {
    public:
        consoleMsgClass(bool isError, bool isWarning, const char* file, int line);
        ~consoleMsgClass();  // an error (or a fatal warning) halts here
        consoleMsgClass(const consoleMsgClass&) = delete;
        consoleMsgClass& operator=(const consoleMsgClass&) = delete;

        void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));
        void vprint(const char* format, va_list args);
        consoleMsgClass& printBacktrace(int) { return *this; }

    private:
        bool mError;
        bool mWarning;
        int32_t mSavedVerbose;
    };
};

// The sequence every fatal site of the kit follows: message, then halt.
[[noreturn]] void fatalError(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace RuRode

#define RURODE_FATAL(...) ::RuRode::fatalError(__FILE__, __LINE__, __VA_ARGS__)
