#include "motionkit/consoleExceptionUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSReport.h"

namespace RuRode {

int dolphinPrintF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    OSVReport(format, args);
    va_end(args);
    return 0;
}

printFunction ikPrintF = &dolphinPrintF;

void ikExit(int32_t code) {
    ikPrintF("Machine halt.\n");
    // Threads of the platform may still run: leave without running static destructors.
    std::_Exit(code);
}

void ikError() { ikExit(1); }

int ikVSPrintF(char* buffer, size_t size, const char* format, va_list args) {
    return std::vsnprintf(buffer, size, format, args);
}

int32_t consoleExceptionUtil::verbose = 0;
bool consoleExceptionUtil::showWarnings = true;
bool consoleExceptionUtil::fatalWarnings = false;
bool consoleExceptionUtil::prolix = false;
const char* consoleExceptionUtil::lastFile = nullptr;
int consoleExceptionUtil::lastLine = 0;

consoleExceptionUtil::sinkFunction consoleExceptionUtil::silentSink = nullptr;

void consoleExceptionUtil::ignoref(const char* format, ...) {
    if (!silentSink) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    ikVSPrintF(buffer, sizeof buffer, format, args);
    va_end(args);
    silentSink(buffer);
}

consoleExceptionUtil::consoleMsgClass::consoleMsgClass(bool isError, bool isWarning, const char* file, int line)
    : mError(isError), mWarning(isWarning), mSavedVerbose(verbose) {
    lastFile = file;
    lastLine = line;
    if (isError) verbose = -1;
    else if (isWarning) verbose = showWarnings ? -1 : 0;
}

consoleExceptionUtil::consoleMsgClass::~consoleMsgClass() {
    if (mError || (mWarning && fatalWarnings)) ikError();
    verbose = mSavedVerbose;
}

void consoleExceptionUtil::consoleMsgClass::operator()(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprint(format, args);
    va_end(args);
}

void consoleExceptionUtil::consoleMsgClass::vprint(const char* format, va_list args) {
    if (verbose != -1 && verbose < 2) return;
    if (verbose == -1 || prolix) ikPrintF("RuRode: ");
    char buffer[2048];
    std::memset(buffer, 0, sizeof buffer);
    ikVSPrintF(buffer, sizeof buffer, format, args);
    ikPrintF("%s", buffer);
    if (format[0] != '\0') ikPrintF("\n");
}

void fatalError(const char* file, int line, const char* format, ...) {
    {
        consoleExceptionUtil::consoleMsgClass msg(true, false, file, line);
        msg.printBacktrace(1);
        va_list args;
        va_start(args, format);
        msg.vprint(format, args);
        va_end(args);
    }
    ikError();  // not reached: the message object halts when it goes
}

}  // namespace RuRode
