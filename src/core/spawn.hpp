#pragma once
// Starting detached helper programs without a shell.
#include <sys/types.h>

#include <string>
#include <vector>

#include "core/result.hpp"

namespace brevanta {

// Starts `program` (a path, or a name looked up on PATH when `search_path`)
// with stdin, stdout and stderr on /dev/null and the given environment; the
// caller owns the child. The error is the system's text.
Result<pid_t> spawn_quiet(const std::string& program, const std::vector<std::string>& argv, char* const* env,
                          bool search_path);

// Search-path lookup, stdio on /dev/null, the environment minus the given
// variables; does not wait for the child. The error is the system's text.
Status spawn_detached(const std::vector<std::string>& argv, const std::vector<std::string>& drop_env);

}  // namespace brevanta
