// The stand-in companion libraries record every call they receive as one line in a log they
// share with the test, so the test sees what the program passed and in which order across all
// three libraries. StandInReset also names one entry that should fail.
#pragma once

extern "C" {
void StandInRecord(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool StandInFails(const char* entry);
const char* StandInLog();
void StandInReset(const char* failOn);
}
