// The settings key file through GLib's GKeyFile: one group named after the product, one key per
// stored setting, named as the table names it.
#include "settings/keyfile.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>

std::string keyFilePath()
{
    gchar* path = g_build_filename(g_get_user_config_dir(), kKeyFileFolder, kKeyFileName, nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// A stored value is a whole decimal number in the 16-bit range, blanks around it allowed.
static bool parseStoredNumber(const char* text, int32_t& number, bool& outOfRange)
{
    outOfRange = false;
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    if (errno == ERANGE || parsed < INT16_MIN || parsed > INT16_MAX) {
        outOfRange = true;
        return false;
    }
    number = static_cast<int32_t>(parsed);
    return true;
}

// One warning line, when there is somewhere to write it; counted either way.
static void warn(FILE* warnings, int& warned, const char* format, ...)
{
    warned++;
    if (!warnings)
        return;
    std::fputs(TALUVEX_PROGRAM ": ", warnings);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(warnings, format, arguments);
    va_end(arguments);
    std::fputs("\n", warnings);
}

// Loads the file into a new GKeyFile; a missing file is no key file at all and no warning.
static GKeyFile* openKeyFile(const char* path, FILE* warnings, int& warned)
{
    GStatBuf status;
    if (g_stat(path, &status) != 0) {
        if (errno != ENOENT)
            warn(warnings, warned, "%s: cannot be read; using the defaults", path);
        return nullptr;
    }
    if (status.st_size > kKeyFileMaxBytes) {
        warn(warnings, warned, "%s: larger than %lld bytes, not read; using the defaults", path,
             static_cast<long long>(kKeyFileMaxBytes));
        return nullptr;
    }
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(file, path, G_KEY_FILE_KEEP_COMMENTS, &error)) {
        warn(warnings, warned, "%s: %s; using the defaults", path, error->message);
        g_error_free(error);
        g_key_file_free(file);
        return nullptr;
    }
    return file;
}

int loadKeyFile(const char* path, SaverSettings& settings, FILE* warnings)
{
    int warned = 0;
    GKeyFile* file = openKeyFile(path, warnings, warned);
    if (!file)
        return warned;
    for (const SettingField& field : kSettingFields) {
        gchar* text = g_key_file_get_value(file, TALUVEX_NAME, field.name, nullptr);
        if (!text)
            continue;
        int32_t number = 0;
        bool outOfRange = false;
        if (parseStoredNumber(text, number, outOfRange)) {
            setSettingNumber(settings, field, number);
        } else {
            warn(warnings, warned, "%s: %s: '%s' is %s; keeping the default", path, field.name, text,
                 outOfRange ? "outside -32768..32767" : "not a whole number");
        }
        g_free(text);
    }
    g_key_file_free(file);
    return warned;
}

// What else the file holds (comments, other groups) is kept; a file that can't be read is replaced.
bool saveKeyFile(const char* path, const SaverSettings& settings, std::string& error)
{
    int warned = 0;
    GKeyFile* file = openKeyFile(path, nullptr, warned);
    if (!file)
        file = g_key_file_new();
    for (int position = 0; position < kSettingCount; position++) {
        const SettingField& field = settingWrittenAt(position);
        g_key_file_set_integer(file, TALUVEX_NAME, field.name, settingNumber(settings, field));
    }
    gchar* folder = g_path_get_dirname(path);
    bool saved = g_mkdir_with_parents(folder, 0700) == 0;
    if (!saved)
        error = std::string("cannot make the folder ") + folder;
    g_free(folder);
    GError* failure = nullptr;
    if (saved && !g_key_file_save_to_file(file, path, &failure)) {
        error = failure->message;
        g_error_free(failure);
        saved = false;
    }
    g_key_file_free(file);
    return saved;
}
