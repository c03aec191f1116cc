// The edge of the reader towards the system: opening a file, the descriptor and memory
// entries, and the German reasons of the system's errors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "SourceFormat.h"
#include "FileHandle.h"
#include "SourceReader.h"

namespace bq {

// Maps an errno value to a fixed German phrase. Numbers whose case labels fall through share one
// phrase, and any number not listed, such as 9999, gets the generic sentence ending in "(errno
// 9999)", so the result is never empty.
std::string ErrorReason(int error) {
  switch (error) {
    // What opening and reading a picture file usually meets.
    case ENOENT: return "Datei nicht gefunden";
    // EACCES and EPERM both read as a refused access, just as EMFILE and ENFILE below both read as
    // too many open files.
    case EACCES:
    case EPERM: return "Zugriff verweigert";
    case EISDIR: return "ist ein Verzeichnis";
    case ENAMETOOLONG: return "Pfad zu lang";
    case ENOTDIR: return "ungültiger Pfad";
    case ELOOP: return "zu viele symbolische Verknüpfungen";
    case EIO: return "Ein-/Ausgabefehler";
    case ENOMEM: return "nicht genug Speicher";
    case EMFILE:
    case ENFILE: return "zu viele offene Dateien";
    // The rest, for whatever a device, a network file system or a descriptor handed
    // over may give.
    case ENXIO: return "Gerät oder Adresse nicht vorhanden";
    case ENODEV: return "Gerät nicht vorhanden";
    case EBUSY: return "Gerät oder Ressource belegt";
    case ETXTBSY: return "Datei wird gerade verwendet";
    // A file too large and a size that overflows its type give the same phrase.
    case EFBIG:
    case EOVERFLOW: return "Datei zu groß";
    case ENOSPC: return "kein Platz mehr auf dem Gerät";
    case EROFS: return "Dateisystem nur lesbar";
    case EBADF: return "ungültiger Dateideskriptor";
    case EINVAL: return "ungültiges Argument";
    case EFAULT: return "ungültige Adresse";
    case EAGAIN: return "Ressource vorübergehend nicht verfügbar";
    case EINTR: return "unterbrochener Systemaufruf";
    case EPIPE: return "Verbindung zur Gegenseite unterbrochen";
    case ESPIPE: return "Positionieren nicht möglich";
    case ESTALE: return "veralteter Verweis auf eine Netzwerkdatei";
    case ETIMEDOUT: return "Zeitüberschreitung";
    case ECONNRESET: return "Verbindung zurückgesetzt";
    case ECONNREFUSED: return "Verbindung abgelehnt";
    case ENOTCONN: return "keine Verbindung";
    case EHOSTUNREACH:
    case ENETUNREACH: return "Netzwerk nicht erreichbar";
    case ENETDOWN: return "Netzwerk ausgefallen";
    case ENOLCK: return "keine Sperren verfügbar";
    case EDEADLK: return "Verklemmung bei einer Sperre vermieden";
    case ENOTSUP: return "Vorgang nicht unterstützt";
    case ENOSYS: return "Funktion nicht verfügbar";
    case ENOTTY: return "ungeeigneter Ein-/Ausgabesteuerbefehl";
    case ENOEXEC: return "ungültiges Programmformat";
    case EXDEV: return "Verweis über Gerätegrenzen";
    case EEXIST: return "Datei existiert bereits";
    case ENOTEMPTY: return "Verzeichnis nicht leer";
    case EMLINK: return "zu viele Verknüpfungen";
    case EDQUOT: return "Kontingent überschritten";
    case ENOBUFS: return "kein Pufferspeicher verfügbar";
    case ECANCELED: return "Vorgang abgebrochen";
    case ENOMEDIUM: return "kein Datenträger eingelegt";
    case EMEDIUMTYPE: return "falscher Datenträgertyp";
    case EREMOTEIO: return "Ein-/Ausgabefehler auf der Gegenseite";
    case EILSEQ: return "ungültige Byte-Folge";
    case ERANGE: return "Ergebnis außerhalb des Wertebereichs";
    case EDOM: return "Argument außerhalb des Definitionsbereichs";
    case E2BIG: return "Argumentliste zu lang";
    case ECHILD: return "keine Kindprozesse";
    case ESRCH: return "Prozess nicht gefunden";
    case ENOTBLK: return "kein blockorientiertes Gerät";
    case ENOTSOCK: return "kein Socket";
    case ENOKEY: return "Schlüssel nicht verfügbar";
    case EKEYEXPIRED: return "Schlüssel abgelaufen";
    case EKEYREVOKED: return "Schlüssel widerrufen";
    case EKEYREJECTED: return "Schlüssel abgelehnt";
    case EUCLEAN: return "Dateisystem muss bereinigt werden";
    case ENOTUNIQ: return "Name im Netzwerk nicht eindeutig";
    case EBADMSG: return "ungültige Nachricht";
    case EPROTO: return "Protokollfehler";
    case ENODATA: return "keine Daten verfügbar";
    case ENOLINK: return "Verbindung getrennt";
    case ECOMM: return "Übertragungsfehler beim Senden";
    case EHWPOISON: return "Speicherseite mit Hardwarefehler";
    // Any other number: still a German sentence, and the number for whoever looks it up.
    default: return "Fehler des Betriebssystems (errno " + std::to_string(error) + ")";
  }
}

namespace {

// The prefix tells whether the failure came while opening, from ReadSource's own checks, or while
// reading, from the errno that ReadFromBytes hands back.
constexpr std::string_view kCannotOpen = "Datei kann nicht geöffnet werden: ";
constexpr std::string_view kCannotRead = "Datei kann nicht gelesen werden: ";

// Builds a FileError outcome as prefix, name, then the reason in parentheses. For example,
// kCannotOpen, "a.txt" and ENOENT give the open prefix followed by "a.txt (Datei nicht gefunden)".
// The lines value tells how far reading got, and is 0 when the file never opened.
ReadOutcome Failure(std::string_view what, std::string_view name, const std::string& reason, std::int32_t lines) {
  return {.Status = ReadStatus::FileError,
          .Text = std::string(what) + std::string(name) + " (" + reason + ")",
          .Lines = lines};
}

// ReadFromBytes leaves the text empty when a read fails, so the message with the name and the
// reason is filled in here. Without a read error its outcome, a missing palette end included,
// passes through unchanged.
ReadOutcome ReadNamed(PictureState& s, ByteSource& bytes, std::string_view name, DamageReport* damage) {
  int readError = 0;
  ReadOutcome outcome = ReadFromBytes(s, bytes, damage, readError);
  if (readError != 0) return Failure(kCannotRead, name, ErrorReason(readError), outcome.Lines);
  return outcome;
}

}  // namespace

ReadOutcome ReadSource(PictureState& s, const std::string& path, DamageReport* damage) {
  // Non-blocking, so that a named pipe or a device cannot hold the window.
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  // errno is read right after open, before any other call can overwrite it.
  if (file.get() < 0) return Failure(kCannotOpen, path, ErrorReason(errno), 0);
  struct stat info {};
  // fstat asks the open descriptor rather than the path, so the checks below apply to the very
  // file that is read.
  if (::fstat(file.get(), &info) != 0) return Failure(kCannotOpen, path, ErrorReason(errno), 0);
  // A directory can open read-only without an error, so it is turned away here with EISDIR's
  // phrase.
  if (S_ISDIR(info.st_mode)) return Failure(kCannotOpen, path, ErrorReason(EISDIR), 0);
  // Any other kind of file, such as a pipe or a device, has no errno to name, so a fixed reason is
  // given instead.
  if (!S_ISREG(info.st_mode)) return Failure(kCannotOpen, path, "keine gewöhnliche Datei", 0);
  // bytes reads from the descriptor that file holds, and both stay alive until ReadNamed returns.
  DescriptorBytes bytes(file.get());
  return ReadNamed(s, bytes, path, damage);
}

// The caller's descriptor is read as it is, without ReadSource's checks, and the caller's name
// goes into any message. blockSize is passed to DescriptorBytes.
ReadOutcome ReadSourceFd(PictureState& s, int fd, std::string_view name, DamageReport* damage,
                         std::size_t blockSize) {
  DescriptorBytes bytes(fd, blockSize);
  return ReadNamed(s, bytes, name, damage);
}

// Memory has no name to put in a message, so the outcome of ReadFromBytes is returned as it
// stands. A FileError from it keeps its empty text.
ReadOutcome ReadSourceBytes(PictureState& s, std::span<const std::byte> bytes, DamageReport* damage) {
  MemoryBytes memory(bytes);
  int readError = 0;
  return ReadFromBytes(s, memory, damage, readError);
}

}  // namespace bq
