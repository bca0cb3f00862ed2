#ifndef TARVEL_BRIDGE_C_API_H
#define TARVEL_BRIDGE_C_API_H
/* Engine calls over plain C: answers are JSON texts owned by the caller (release with tarvel_free).
 */

#include <stddef.h>  // NOLINT(modernize-deprecated-headers): also a C header
#include <stdint.h>  // NOLINT(modernize-deprecated-headers)

#ifdef __cplusplus
extern "C" {
#endif

char* tarvel_call(const char* name, const char* jsonArgs);
char* tarvel_call_bytes(const char* name, const uint8_t* bytes, size_t len, const char* jsonArgs);
void tarvel_free(char* text);

#ifdef __cplusplus
}
#endif

#endif
