// SPDX-License-Identifier: MIT
// The limit of a renaming pass: lists a folder once, then opens each file, reads its first
// 3.5 KiB, closes it and renames it in the same folder, parsing nothing. What it costs is what
// the system calls of such a pass cost.
//
// Usage: mirelvo_limit FOLDER
// Each regular file whose name does not begin with a dot becomes "Artist N - Title N" plus the
// extension of its old name, N counting the files in listing order. Prints the number renamed.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kReadBytes = 3584 };

// The names of a folder, listed before any is renamed, so that no new name is listed.
typedef struct {
    char** names;
    size_t count;
    size_t capacity;
} NameList;

static int Append(NameList* list, const char* name) {
    if (list->count == list->capacity) {
        const size_t capacity = list->capacity == 0 ? 1024 : 2 * list->capacity;
        char** names = realloc(list->names, capacity * sizeof *names);
        if (names == NULL) {
            return -1;
        }
        list->names = names;
        list->capacity = capacity;
    }
    list->names[list->count] = strdup(name);
    return list->names[list->count++] == NULL ? -1 : 0;
}

static int ListFolder(int folder, NameList* list) {
    const int fd = dup(folder);
    DIR* dir = fd < 0 ? NULL : fdopendir(fd);
    if (dir == NULL) {
        return -1;
    }
    const struct dirent* entry;
    while ((entry = readdir(dir)) != NULL) {
        const int regular = entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN;
        if (entry->d_name[0] != '.' && regular && Append(list, entry->d_name) != 0) {
            closedir(dir);
            return -1;
        }
    }
    closedir(dir);
    return 0;
}

// Opens the file, reads up to 3.5 KiB of it, closes it and renames it.
static int Process(int folder, const char* name, size_t index) {
    static unsigned char buffer[kReadBytes];
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    if (got < 0) {
        return -1;
    }
    const char* dot = strrchr(name, '.');
    char target[256];
    const int length = snprintf(target, sizeof target, "Artist %zu - Title %zu%s", index, index,
                                dot != NULL ? dot : "");
    if (length < 0 || (size_t)length >= sizeof target) {
        return -1;
    }
    return renameat(folder, name, folder, target);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    NameList list = {NULL, 0, 0};
    if (folder < 0 || ListFolder(folder, &list) != 0) {
        fprintf(stderr, "%s: cannot list %s: %s\n", argv[0], argv[1], strerror(errno));
        return 1;
    }
    size_t renamed = 0;
    for (size_t i = 0; i < list.count; ++i) {
        if (Process(folder, list.names[i], i + 1) == 0) {
            ++renamed;
        } else {
            fprintf(stderr, "%s: %s: %s\n", argv[0], list.names[i], strerror(errno));
        }
        free(list.names[i]);
    }
    free(list.names);
    close(folder);
    printf("%zu\n", renamed);
    return renamed == list.count ? 0 : 1;
}
