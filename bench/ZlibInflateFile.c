/* The zlib side of the Coilpack tool benchmark: a plain program that does the job of
 * "corvalo-tool coilpack decompress IN OUT" with a zlib stream: read the input, inflate it,
 * write the output, in pieces of 256 KiB as a careful zlib program does. Exit code 0 on
 * success, 1 on any failure. */

#include <stdio.h>
#include <stdlib.h>
#include <zlib.h>

enum { kPiece = 256 * 1024 };

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: zlib_inflate_file IN OUT\n");
        return 1;
    }
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    unsigned char* input = malloc(kPiece);
    unsigned char* output = malloc(kPiece);
    z_stream z = {0};
    if (!in || !out || !input || !output || inflateInit(&z) != Z_OK) return 1;
    setvbuf(out, NULL, _IONBF, 0);

    int rc = Z_OK;
    while (rc == Z_OK) {
        if (z.avail_in == 0) {
            z.next_in = input;
            z.avail_in = (uInt)fread(input, 1, kPiece, in);
            if (z.avail_in == 0) break; /* the stream is cut short */
        }
        do {
            z.next_out = output;
            z.avail_out = kPiece;
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END) break;
            size_t made = kPiece - z.avail_out;
            if (fwrite(output, 1, made, out) != made) rc = Z_ERRNO;
        } while (rc == Z_OK && z.avail_out == 0);
    }
    inflateEnd(&z);
    int failed = ferror(in) || fclose(out) != 0 || rc != Z_STREAM_END;
    fclose(in);
    free(input);
    free(output);
    return failed ? 1 : 0;
}
