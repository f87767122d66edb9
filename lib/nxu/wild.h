// URL-pattern helpers: a resource's wildcard pattern becomes an anchored
// regular expression for the expression compiler, and URL paths are put in a
// canonical form. Every returned text is a new heap string that the caller
// releases with free().
#pragma once

extern "C" {

// A copy of the pattern with every run of "/" made one "/" and every "%"
// followed by two hex digits replaced by the byte they denote (any other "%"
// is kept); lower-cased when lower is set. Null for a null pattern or when out
// of memory.
char *unescape_pattern(const char *pattern, int lower);

// "^" + translation + "$": "*" -> ".*", "+" -> ".", "." -> "\.", "{" -> "(",
// "}" -> ")", "," inside braces -> "|", a backslash copied with the character
// after it; everything else, a comma outside braces included, is copied.
// A backslash that ends the pattern is written escaped, so that it stands for
// itself. Null for a null pattern.
char *wildcard_to_regexp(const char *pattern);

// A copy of a URL path with "/./" made "/", "/seg/../" made "/", and, unless
// keep is set or a "?" was seen, "//" made "/" except right after one of the
// prefixes (null-terminated list, such as "http:"). Null for a null or empty
// path, or when ".." would climb above the start.
char *collapse_path(const char *path, const char *const *prefixes, int keep);

// 1 when the first occurrence in the text of one of the prefixes ends exactly
// at the position.
int wild_match_at(const char *text, int position, const char *const *prefixes);

// Lower-cases the text in place.
void wild_lower(char *text);
}
