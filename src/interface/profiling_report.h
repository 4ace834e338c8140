// The timing report that a switch in the user's settings turns on.
#pragma once

#include <cstdio>
#include <memory>

#include "core/coding_times.h"

namespace rizid {

struct ProfilingReport {
  struct CloseFile {
    void operator()(std::FILE* open_file) const { std::fclose(open_file); }
  };

  bool enabled = false;  // once on, it stays on until the file cannot be opened
  std::unique_ptr<std::FILE, CloseFile> file;  // open during a profiled encode
};

// Reads the settings and, when profiling is on, opens the report file.
void profiling_begin(ProfilingReport& report);

// Appends the report and stores the number of frames, if the encode was profiled.
void profiling_end(ProfilingReport& report, const CodingTimes& times);

}  // namespace rizid
