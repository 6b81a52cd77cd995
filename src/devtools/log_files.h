// The develop menu's access to the log file classes of the core library, found by name in the type
// registry (the same members the scripts reach), so the menu works with whatever build holds them.
#pragma once

#include <string>
#include <vector>

namespace log_files {

// Log.Init(true): opens the log file. False with a console error when the class is not there.
bool Open();
// LogOutPutThread.GetLogFileNameList.
std::vector<std::string> Names();
// LogOutPutThread.GetPath.
std::string PathOf(const std::string& logName);
// LogOutPutThread.LoadLogContent; throws what the reader throws.
std::string Content(const std::string& logName);

}  // namespace log_files
