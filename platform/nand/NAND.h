#pragma once
// The console's flash storage: files in a tree of folders, counted in 16 KiB blocks and inodes.
// Every call returns a result: 0 or a count on success, a negative NAND_RESULT_* on failure.
// A file opened for writing is rewritten as a whole: nothing written through a handle reaches
// the medium until NANDClose succeeds, and a handle whose write failed commits nothing.

#include <cstddef>
#include <cstdint>

#include "ztcore/Endian.h"

enum : int32_t {
    NAND_RESULT_OK = 0,
    NAND_RESULT_ACCESS = -1,        // the handle's access mode does not allow the call
    NAND_RESULT_ALLOC_FAILED = -2,  // transient: the library had no room for the request; try again
    NAND_RESULT_BUSY = -3,          // transient: the medium is busy; try again
    NAND_RESULT_CORRUPT = -4,       // the file's data cannot be read back
    NAND_RESULT_ECC_CRIT = -5,      // a write did not verify
    NAND_RESULT_EXISTS = -6,
    NAND_RESULT_INVALID = -8,       // a bad path, handle, offset or argument
    NAND_RESULT_MAXBLOCKS = -9,     // no free blocks left
    NAND_RESULT_MAXFD = -10,        // too many open files
    NAND_RESULT_MAXFILES = -11,     // no free inodes left
    NAND_RESULT_NOEXISTS = -12,
    NAND_RESULT_NOTEMPTY = -13,
    NAND_RESULT_OPENFD = -14,       // the file is open
    NAND_RESULT_FATAL_ERROR = -128, // the medium is gone (not mounted, or the power was cut)
};

inline constexpr uint32_t NAND_MAX_PATH = 64;      // bytes, the terminator included
inline constexpr uint32_t NAND_MAX_NAME = 12;      // characters of one path component
inline constexpr uint32_t NAND_BLOCK_SIZE = 16384; // bytes of one file-system block
inline constexpr uint32_t NAND_MAX_OPEN_FILES = 15;

enum : uint8_t { NAND_TYPE_NONE = 0, NAND_TYPE_FILE = 1, NAND_TYPE_DIR = 2 };
enum : uint8_t { NAND_ACCESS_READ = 1, NAND_ACCESS_WRITE = 2, NAND_ACCESS_RW = 3 };
enum : int32_t { NAND_SEEK_SET = 0, NAND_SEEK_CUR = 1, NAND_SEEK_END = 2 };
// Permission bits of NANDCreate (owner, group, others; read 0x10 and write 0x20 for the owner).
enum : uint8_t {
    NAND_PERM_OWNER_READ = 0x10,
    NAND_PERM_OWNER_WRITE = 0x20,
    NAND_PERM_GROUP_READ = 0x04,
    NAND_PERM_GROUP_WRITE = 0x08,
    NAND_PERM_OTHER_READ = 0x01,
    NAND_PERM_OTHER_WRITE = 0x02,
};

// NANDCheck's answer: which of the two budgets (the home folder's quota, the whole medium) the
// asked-for blocks or inodes would exceed.
enum : uint32_t {
    NAND_CHECK_HOME_NO_SPACE = 0x1,
    NAND_CHECK_HOME_NO_INODE = 0x2,
    NAND_CHECK_SYS_NO_SPACE = 0x4,
    NAND_CHECK_SYS_NO_INODE = 0x8,
};

// An open file. The caller owns the record; the library keeps its host side apart.
struct NANDFileInfo {
    int32_t fileDescriptor;       // slot in the library's table, -1 when closed
    char path[NAND_MAX_PATH];     // absolute path of the file
    uint8_t accType;
    uint8_t stage;                // 1 while open
};

int32_t NANDInit();                                        // OK once a flash folder is mounted
int32_t NANDGetHomeDir(char path[NAND_MAX_PATH]);          // the game's own folder, absolute
int32_t NANDGetCurrentDir(char path[NAND_MAX_PATH]);       // relative paths start here: the home folder
int32_t NANDGetType(const char* path, uint8_t* type);
// Whether `fsBlock` more blocks and `inode` more inodes fit; `answer` gets NAND_CHECK_* bits.
int32_t NANDCheck(uint32_t fsBlock, uint32_t inode, uint32_t* answer);
int32_t NANDCreate(const char* path, uint8_t perm, uint8_t attr);
int32_t NANDCreateDir(const char* path, uint8_t perm, uint8_t attr);
int32_t NANDOpen(const char* path, NANDFileInfo* info, uint8_t accType);
int32_t NANDClose(NANDFileInfo* info);                     // commits what was written
int32_t NANDSeek(NANDFileInfo* info, int32_t offset, int32_t whence);  // the new position
int32_t NANDRead(NANDFileInfo* info, void* buf, uint32_t length);      // bytes read
int32_t NANDWrite(NANDFileInfo* info, const void* buf, uint32_t length); // bytes written
int32_t NANDGetLength(NANDFileInfo* info, uint32_t* length);
int32_t NANDDelete(const char* path);                      // a file, or a folder with all it holds

// The record the console's data-management screen shows for a game's saves: a header, one
// 192x64 banner image and up to eight 48x48 icon images (RGB5A3). Stored big-endian as it is
// written to "banner.bin".
inline constexpr uint32_t NAND_BANNER_SIGNATURE = 0x5749424E;  // "WIBN"
inline constexpr uint32_t NAND_BANNER_FLAG_NOCOPY = 0x10;      // the save may not be copied off
inline constexpr uint32_t NAND_BANNER_COMMENT_CHARS = 32;
inline constexpr uint32_t NAND_BANNER_TEXTURE_SIZE = 192 * 64 * 2;
inline constexpr uint32_t NAND_BANNER_ICON_SIZE = 48 * 48 * 2;
inline constexpr uint32_t NAND_BANNER_ICON_COUNT = 8;
inline constexpr uint32_t NAND_BANNER_HEADER_SIZE = 0xA0;
// Frame speeds of the icon animation, two bits per icon; 0 ends the animation.
enum : uint16_t { NAND_BANNER_SPEED_END = 0, NAND_BANNER_SPEED_FAST = 1, NAND_BANNER_SPEED_NORMAL = 2, NAND_BANNER_SPEED_SLOW = 3 };

struct NANDBanner {
    be<uint32_t> signature;
    be<uint32_t> flag;
    be<uint16_t> iconSpeed;
    uint8_t reserved[22];
    be<uint16_t> comment[2][NAND_BANNER_COMMENT_CHARS];  // title, then subtitle; UTF-16, terminated
    uint8_t bannerTexture[NAND_BANNER_TEXTURE_SIZE];
    uint8_t iconTexture[NAND_BANNER_ICON_COUNT][NAND_BANNER_ICON_SIZE];
};
static_assert(sizeof(NANDBanner) == 0xF0A0);
static_assert(offsetof(NANDBanner, bannerTexture) == NAND_BANNER_HEADER_SIZE);

// Clears the record and sets its signature, flag, title and subtitle (each cut to 31 characters).
void NANDInitBanner(NANDBanner* banner, uint32_t flag, const char16_t* title, const char16_t* comment);
// Sets icon n's frame speed (n from 0 to 7).
void NANDSetIconSpeed(NANDBanner* banner, uint32_t n, uint16_t speed);
uint16_t NANDGetIconSpeed(const NANDBanner* banner, uint32_t n);
