// The line reader of the installation scripts.
#include "src/ScriptReader.h"

#include <cstring>

// Hands out a script one read at a time through a single buffer, which the next read overwrites.
// Open must have succeeded before CountLines or Next, as neither tests the stream. The extra byte
// holds the NUL that fgets appends.
ScriptReader::ScriptReader(int lineLength) : m_line(static_cast<size_t>(lineLength) + 1, '\0') {}

ScriptReader::~ScriptReader()
{
    Close();
}

bool ScriptReader::Open(const char* path)
{
    Close();
    m_script = crt::fopen(path, "r");
    return m_script != nullptr;
}

void ScriptReader::Close()
{
    if (m_script)
        crt::fclose(m_script);
    m_script = nullptr;
    m_line[0] = '\0';
}

bool ScriptReader::CountLines(int& count)
{
    count = 0;
    while (crt::fgets(m_line.data(), static_cast<int>(m_line.size()), m_script))
        ++count;
    // Drops the last counted read, so that it cannot pass for a current line.
    m_line[0] = '\0';
    return crt::ferror(m_script) == 0 && crt::fseek(m_script, 0, crt::SEEK_SET_) == 0;
}

ScriptReader::Read ScriptReader::Next()
{
    if (!crt::fgets(m_line.data(), static_cast<int>(m_line.size()), m_script)) {
        m_line[0] = '\0';
        // fgets returns null in both cases; only ferror tells them apart.
        return crt::ferror(m_script) != 0 ? Read::Error : Read::End;
    }
    if (char* feed = std::strchr(m_line.data(), '\n'))
        *feed = '\0';
    return Read::Line;
}
