#include "audio/sound_file.h"

#include <cstdio>

namespace audio {

using namespace platform;

CSoundFile::CSoundFile(const std::string& fileName, const WAVEFORMATEX& format)
    : CSoundBase(format), m_FileName(fileName) {
    // Only the 18-byte base record is kept; formats with extra bytes are written without them.
    m_Format.cbSize = 0;
    OpenWaveFile();
}

void CSoundFile::OpenWaveFile() {
    if (m_hFile) return;
    m_hFile = mmioOpen(m_FileName.c_str(), MMIO_CREATE | MMIO_WRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    if (!m_hFile) {
        m_Mode = Failed;
        return;
    }
    m_MMCKInfoParent = MMCKINFO{};
    m_MMCKInfoParent.fccType = MakeFourCC('W', 'A', 'V', 'E');
    const long formatSize = static_cast<long>(sizeof(WAVEFORMATEX) + m_Format.cbSize);
    bool written = mmioCreateChunk(m_hFile, &m_MMCKInfoParent, MMIO_CREATERIFF) == 0;

    m_MMCKInfoChild = MMCKINFO{};
    m_MMCKInfoChild.ckid = MakeFourCC('f', 'm', 't', ' ');
    m_MMCKInfoChild.cksize = static_cast<std::uint32_t>(formatSize);
    written = written && mmioCreateChunk(m_hFile, &m_MMCKInfoChild, 0) == 0 &&
              mmioWrite(m_hFile, reinterpret_cast<const char*>(&m_Format), formatSize) == formatSize &&
              mmioAscend(m_hFile, &m_MMCKInfoChild, 0) == 0;

    // The "data" chunk keeps the size of the "fmt " chunk as its placeholder.
    m_MMCKInfoChild.ckid = MakeFourCC('d', 'a', 't', 'a');
    written = written && mmioCreateChunk(m_hFile, &m_MMCKInfoChild, 0) == 0;
    if (!written) {
        mmioClose(m_hFile, 0);
        m_hFile = nullptr;
        std::remove(m_FileName.c_str());
        m_Mode = Failed;
        return;
    }
    // The lengths on disk follow the data, so a recorder that dies leaves a readable file.
    mmioSetSizeRefresh(m_hFile, kSizeRefreshMs);
}

bool CSoundFile::Close() {
    if (!m_hFile) return false;
    bool complete = m_Mode == Writing && !m_Incomplete;
    if (m_Mode == Writing) {
        complete = mmioAscend(m_hFile, &m_MMCKInfoChild, 0) == 0 && complete;
        complete = mmioAscend(m_hFile, &m_MMCKInfoParent, 0) == 0 && complete;
    }
    complete = mmioClose(m_hFile, 0) == 0 && complete;
    m_hFile = nullptr;
    return complete;
}

CSoundFile::~CSoundFile() { Close(); }

}  // namespace audio
