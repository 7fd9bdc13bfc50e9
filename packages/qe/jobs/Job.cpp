#include "jobs/Job.h"

#include <cstring>

namespace Qe::Jobs {

void EntryPoint::SetDefaultSettings() { *this = EntryPoint(); }

void EntryPoint::SetCode(JobEnvironment environment, LocalJobFunction code) {
    mEnvironment = environment;
    if (environment == JOB_ENVIRONMENT_LOCAL) mLocalJob = code;
}

void EntryPoint::SetName(const char* name) {
    std::memset(mName, 0, sizeof mName);
    for (size_t i = 0; name && i + 1 < sizeof mName && name[i]; ++i) mName[i] = name[i];
}

}  // namespace Qe::Jobs
