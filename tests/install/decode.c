/* decode_c CODED OUT: decodes the coded file CODED into OUT with the installed
 * library, keeping the bytes decoded before an error, and prints the
 * library's version and the error code (-1 for none). Exit status 0 when the
 * data decoded or failed with an error of the data, 1 otherwise. */
#include <quorle/quorle.h>
#include <stdio.h>
#include <stdlib.h>

static unsigned char* readAll(const char* path, size_t* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    size_t capacity = 1 << 16;
    unsigned char* bytes = malloc(capacity);
    *size = 0;
    size_t got;
    while (bytes != NULL && (got = fread(bytes + *size, 1, capacity - *size, file)) > 0) {
        *size += got;
        if (*size == capacity) {
            capacity *= 2;
            unsigned char* grown = realloc(bytes, capacity);
            if (grown == NULL) {
                free(bytes);
            }
            bytes = grown;
        }
    }
    fclose(file);
    return bytes;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: decode_c <coded> <out>\n");
        return 1;
    }
    size_t size;
    unsigned char* coded = readAll(argv[1], &size);
    if (coded == NULL) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    size_t bound = quorle_decode_bound(coded, size);
    unsigned char* decoded = malloc(bound > 0 ? bound : 1);
    quorle_result result;
    quorle_status status = quorle_decode(decoded, bound, coded, size, &result);
    FILE* out = fopen(argv[2], "wb");
    int written = out != NULL && fwrite(decoded, 1, result.written, out) == result.written;
    if (out != NULL && fclose(out) != 0) {
        written = 0;
    }
    printf("quorle %s\nerror %d\n", quorle_version_string(), result.error);
    free(decoded);
    free(coded);
    return written && (status == QUORLE_OK || status == QUORLE_ERROR) ? 0 : 1;
}
