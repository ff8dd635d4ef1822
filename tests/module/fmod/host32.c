/* A 32-bit host: loads the i386 vrnmodule and asks its provider. Exit code 0
   when every answer is right; the first wrong one is printed. */
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Loads the library named by the single argument and checks the provider for a text that does not
   fit, one that does and an unknown number. It returns 2 for a wrong argument count and 1 at the
   first failure. */
typedef unsigned int (*Provider)(int, unsigned int, char *);

int main(int argc, char **argv)
{
    static const char text[] = "language module contains invalid version information";
    const unsigned int length = sizeof text - 1;
    char buffer[128];
    if (argc != 2)
        return 2;
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) {
        printf("%s\n", dlerror());
        return 1;
    }
    Provider provider = (Provider)dlsym(handle, "VrnLoadStringFromResource");
    if (provider == NULL) {
        printf("no provider\n");
        return 1;
    }
    memset(buffer, '#', sizeof buffer);
    /* A size equal to the length leaves no room for the NUL: nothing is copied, yet the length
       still comes back. */
    if (provider(1131, length, buffer) != length || buffer[0] != '#') {
        printf("short buffer written\n");
        return 1;
    }
    /* The NUL sits at index length, so the fill must survive from length + 1. */
    if (provider(1131, sizeof buffer, buffer) != length || strcmp(buffer, text) != 0 ||
        buffer[length + 1] != '#') {
        printf("text: %s\n", buffer);
        return 1;
    }
    if (provider(60099, sizeof buffer, buffer) != 0) {
        printf("unknown number answered\n");
        return 1;
    }
    if (dlclose(handle) != 0) {
        printf("%s\n", dlerror());
        return 1;
    }
    return 0;
}
