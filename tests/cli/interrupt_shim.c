/* interrupt_shim.c - preloaded into the tool by the Ctrl-C tests
 * (interrupt_cli_test.cpp): raises SIGINT inside the tool at a chosen
 * moment, as a user's Ctrl-C would arrive, so that the tests need no timing.
 * MOLVA_TEST_INTERRUPT chooses the moment:
 *
 *   start     when the tool asks whether stderr is a terminal: it has just
 *             set up its Ctrl-C handling and starts the conversion;
 *   tempfile  right after the encoder's temporary file "~Jpg....TMP" has
 *             been created. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int Wanted(const char* moment) {
  const char* chosen = getenv("MOLVA_TEST_INTERRUPT");
  return chosen != NULL && strcmp(chosen, moment) == 0;
}

int isatty(int fd) {
  int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "isatty");
  int result = real(fd);
  if (fd == STDERR_FILENO && Wanted("start")) raise(SIGINT);
  return result;
}

static int Opened(const char* path, int fd) {
  const char* leaf = strrchr(path, '/');
  if (fd >= 0 && Wanted("tempfile") && strncmp(leaf != NULL ? leaf + 1 : path, "~Jpg", 4) == 0) raise(SIGINT);
  return fd;
}

static mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  return Opened(path, real(path, flags, mode));
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
  return Opened(path, real(path, flags, mode));
}
