/*
 * Restricts the calling thread's file-system writes with Landlock. landlock_abi asks the kernel
 * for its Landlock version, and confine_writes_below builds a ruleset over the write-like rights
 * that version knows. It allows all of those rights beneath the folder and file writes on
 * /dev/null, sets no-new-privileges, then restricts the thread. Any failing step returns false.
 */
#include "online/write_jail.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "core/unique_fd.hpp"

// Newer than the system's kernel headers.
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace brevanta {
namespace {

// With a null attribute and the version flag, the call returns the ABI version, or a negative
// value when Landlock is missing or disabled.
long landlock_abi() { return ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION); }

bool allow_beneath(int ruleset, const char* path, uint64_t access) {
  // An O_PATH descriptor is enough for parent_fd, and it is only needed during the add_rule call.
  UniqueFd at(::open(path, O_PATH | O_CLOEXEC));
  if (!at) return false;
  landlock_path_beneath_attr rule{};
  rule.allowed_access = access;
  rule.parent_fd = at.get();
  return ::syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

}  // namespace

bool write_confinement_available() { return landlock_abi() >= 1; }

bool confine_writes_below(const std::filesystem::path& folder) {
  const long abi = landlock_abi();
  if (abi < 1) return false;
  uint64_t file_writes = LANDLOCK_ACCESS_FS_WRITE_FILE;
  // The truncate right exists only from ABI 3, so it is added only then, since the kernel rejects
  // rights it does not know.
  if (abi >= 3) file_writes |= LANDLOCK_ACCESS_FS_TRUNCATE;
  uint64_t writes = file_writes | LANDLOCK_ACCESS_FS_REMOVE_DIR | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                    LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                    LANDLOCK_ACCESS_FS_MAKE_SYM;
  // Handling REFER (ABI 2) denies linking or renaming between folders unless both sides are
  // beneath an allowed folder.
  if (abi >= 2) writes |= LANDLOCK_ACCESS_FS_REFER;

  landlock_ruleset_attr attr{};
  // Only handled rights are restricted, and reading and executing are not listed here, so they
  // stay allowed.
  attr.handled_access_fs = writes;
  UniqueFd ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0)));
  if (!ruleset) return false;
  if (!allow_beneath(ruleset.get(), folder.c_str(), writes)) return false;
  // The program's output goes there.
  if (!allow_beneath(ruleset.get(), "/dev/null", file_writes)) return false;
  // landlock_restrict_self requires no-new-privileges for a caller without CAP_SYS_ADMIN.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  // Once this succeeds, the ruleset applies to this thread and to every program it starts
  // afterwards.
  return ::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

}  // namespace brevanta
