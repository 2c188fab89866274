// The program's Windows resources, compiled here with the MinGW resource compiler and read back
// from the compiled .res file: the manifest, the version information and the icon.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "qt_printers.h"
#include "skyhop_identity.h"

namespace {

constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;

class Reader {
 public:
  explicit Reader(const QByteArray& bytes, qsizetype at = 0) : bytes_(bytes), at_(at) {}

  bool has(qsizetype count) const { return at_ >= 0 && at_ + count <= bytes_.size(); }
  std::uint8_t u8() { return has(1) ? static_cast<std::uint8_t>(bytes_[at_++]) : (fail(), 0); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
  std::uint32_t u32() { return u16() | (static_cast<std::uint32_t>(u16()) << 16); }
  // A NUL-terminated UTF-16 string.
  QString utf16z() {
    QString text;
    for (std::uint16_t unit = u16(); unit != 0 && ok_; unit = u16()) text += QChar(unit);
    return text;
  }
  QByteArray take(qsizetype count) {
    if (!has(count)) return fail(), QByteArray();
    const QByteArray part = bytes_.mid(at_, count);
    at_ += count;
    return part;
  }
  void alignTo4() { at_ = (at_ + 3) & ~qsizetype{3}; }
  qsizetype at() const { return at_; }
  void seek(qsizetype at) { at_ = at; }
  bool ok() const { return ok_; }

 private:
  void fail() { ok_ = false; }
  const QByteArray& bytes_;
  qsizetype at_;
  bool ok_ = true;
};

// A resource's type or name: a number, or a string for named ones.
struct ResourceKey {
  std::uint16_t number = 0;
  QString name;
  bool operator<(const ResourceKey& other) const {
    return std::tie(number, name) < std::tie(other.number, other.name);
  }
};

ResourceKey readKey(Reader& in) {
  const std::uint16_t first = in.u16();
  if (first == 0xFFFF) return {in.u16(), {}};
  in.seek(in.at() - 2);
  return {0, in.utf16z()};
}

struct Resource {
  ResourceKey type;
  ResourceKey name;
  std::uint16_t language = 0;
  QByteArray data;
};

// A 32-bit .res file: a run of entries, each a header (sizes, type, name, flags) and its data,
// both padded to four bytes. The first entry is an empty marker.
std::optional<std::vector<Resource>> parseRes(const QByteArray& bytes) {
  std::vector<Resource> resources;
  Reader in(bytes);
  while (in.has(8)) {
    const qsizetype start = in.at();
    const std::uint32_t dataSize = in.u32();
    const std::uint32_t headerSize = in.u32();
    Resource resource;
    resource.type = readKey(in);
    resource.name = readKey(in);
    in.alignTo4();
    in.u32();  // data version
    in.u16();  // memory flags
    resource.language = in.u16();
    in.seek(start + headerSize);
    resource.data = in.take(dataSize);
    in.alignTo4();
    if (!in.ok()) return std::nullopt;
    if (resource.type.number != 0 || !resource.type.name.isEmpty()) {
      resources.push_back(std::move(resource));
    }
  }
  return resources;
}

struct VersionInfo {
  std::uint32_t signature = 0;
  std::uint32_t fileVersionMs = 0, fileVersionLs = 0;
  std::uint32_t productVersionMs = 0, productVersionLs = 0;
  std::uint32_t fileType = 0;
  std::map<QString, QString> strings;  // from every string table
};

// One node of the version tree (length, value length, type, key, value, children) and all below.
void readVersionNode(const QByteArray& bytes, qsizetype start, const QString& parentKey,
                     VersionInfo& info) {
  Reader in(bytes, start);
  const std::uint16_t length = in.u16();
  const std::uint16_t valueLength = in.u16();
  const std::uint16_t type = in.u16();
  const QString key = in.utf16z();
  in.alignTo4();
  const qsizetype end = start + length;
  if (!in.ok() || length < 6 || end > bytes.size()) return;
  if (key == QLatin1String("VS_VERSION_INFO")) {
    Reader fixed(bytes, in.at());
    info.signature = fixed.u32();
    fixed.u32();  // structure version
    info.fileVersionMs = fixed.u32();
    info.fileVersionLs = fixed.u32();
    info.productVersionMs = fixed.u32();
    info.productVersionLs = fixed.u32();
    fixed.u32();  // flags mask
    fixed.u32();  // flags
    fixed.u32();  // OS
    info.fileType = fixed.u32();
    in.seek(in.at() + valueLength);
  } else if (type == 1 && parentKey.size() == 8) {  // a string inside a "040904b0"-like table
    Reader text(bytes, in.at());
    info.strings[key] = text.utf16z();
    return;
  } else {
    in.seek(in.at() + (type == 1 ? 2 * valueLength : valueLength));
  }
  in.alignTo4();
  while (in.at() < end) {
    const qsizetype child = in.at();
    const std::uint16_t childLength = Reader(bytes, child).u16();
    if (childLength == 0) break;
    readVersionNode(bytes, child, key, info);
    in.seek(child + childLength);
    in.alignTo4();
  }
}

struct IconEntry {
  int width = 0;  // 0 in the file stands for 256
  int height = 0;
  int bitCount = 0;
  std::uint32_t bytes = 0;
  std::uint32_t offsetOrId = 0;  // file offset in a .ico, icon resource id in a group
};

// The directory at the start of a .ico file or of a group icon resource: the same but for the
// last field of each entry (a 32-bit file offset there, a 16-bit resource id here).
std::vector<IconEntry> readIconDirectory(const QByteArray& bytes, bool inFile) {
  Reader in(bytes);
  std::vector<IconEntry> entries;
  if (in.u16() != 0 || in.u16() != 1) return entries;
  const int count = in.u16();
  for (int i = 0; i < count && in.ok(); ++i) {
    IconEntry entry;
    entry.width = in.u8();
    entry.height = in.u8();
    if (entry.width == 0) entry.width = 256;
    if (entry.height == 0) entry.height = 256;
    in.u8();   // colours in the palette
    in.u8();   // reserved
    in.u16();  // planes
    entry.bitCount = in.u16();
    entry.bytes = in.u32();
    entry.offsetOrId = inFile ? in.u32() : in.u16();
    if (in.ok()) entries.push_back(entry);
  }
  return entries;
}

// An icon image as stored: a PNG, or a device-independent bitmap whose height counts the mask too.
QSize iconImageSize(const QByteArray& image, int* bitCount) {
  if (image.startsWith("\x89PNG")) {
    const QImage png = QImage::fromData(image, "PNG");
    *bitCount = png.hasAlphaChannel() && png.depth() == 32 ? 32 : png.depth();
    return png.size();
  }
  Reader in(image);
  in.u32();  // header size
  const int width = static_cast<std::int32_t>(in.u32());
  const int height = static_cast<std::int32_t>(in.u32()) / 2;
  in.u16();  // planes
  *bitCount = in.u16();
  return in.ok() ? QSize(width, height) : QSize();
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QList<QSize> kIconSizes = {{16, 16}, {24, 24}, {32, 32}, {48, 48}, {256, 256}};

TEST(IconFile, HoldsFiveSizesOf32BitImages) {
  const QByteArray ico = readFile(QStringLiteral(SKYHOP_ICO_FILE));
  ASSERT_FALSE(ico.isEmpty()) << SKYHOP_ICO_FILE;
  const std::vector<IconEntry> entries = readIconDirectory(ico, true);
  QList<QSize> sizes;
  for (const IconEntry& entry : entries) {
    SCOPED_TRACE(entry.width);
    sizes.append({entry.width, entry.height});
    EXPECT_EQ(entry.bitCount, 32);
    ASSERT_LE(qsizetype{entry.offsetOrId} + entry.bytes, ico.size());
    int storedBits = 0;
    EXPECT_EQ(iconImageSize(ico.mid(entry.offsetOrId, entry.bytes), &storedBits),
              QSize(entry.width, entry.height));
    EXPECT_EQ(storedBits, 32);
  }
  EXPECT_EQ(sizes, kIconSizes);
}

class CompiledResources : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QStringLiteral(SKYHOP_WINDRES).isEmpty()) {
      failure_ = "x86_64-w64-mingw32-windres was not found when the build was configured";
      return;
    }
    static QTemporaryDir dir;
    const QString res = dir.filePath(QStringLiteral("skyhop.res"));
    QProcess windres;
    windres.setProcessChannelMode(QProcess::MergedChannels);
    // Debian's MinGW binutils come without MinGW's compiler, the default preprocessor; the
    // script needs nothing from it that the host's does not do the same way.
    windres.start(
        QStringLiteral(SKYHOP_WINDRES),
        {QStringLiteral("--preprocessor=cpp"), QStringLiteral("--preprocessor-arg=-DRC_INVOKED"),
         QStringLiteral("-i"), QStringLiteral(SKYHOP_RC_FILE), QStringLiteral("-O"),
         QStringLiteral("res"), QStringLiteral("-o"), res});
    if (!windres.waitForFinished(60000) || windres.exitStatus() != QProcess::NormalExit ||
        windres.exitCode() != 0) {
      failure_ = "windres failed: " + windres.readAll().toStdString();
      return;
    }
    const std::optional<std::vector<Resource>> parsed = parseRes(readFile(res));
    if (!parsed) {
      failure_ = "the compiled .res file is malformed";
      return;
    }
    resources_ = *parsed;
  }

  void SetUp() override { ASSERT_TRUE(failure_.empty()) << failure_; }

  static std::vector<const Resource*> ofType(std::uint16_t type) {
    std::vector<const Resource*> found;
    for (const Resource& resource : resources_) {
      if (resource.type.number == type) found.push_back(&resource);
    }
    return found;
  }

  static inline std::string failure_;
  static inline std::vector<Resource> resources_;
};

TEST_F(CompiledResources, ManifestDeclaresDpiAwarenessControlsPrivilegesAndSystems) {
  const std::vector<const Resource*> manifests = ofType(kRtManifest);
  ASSERT_EQ(manifests.size(), 1u);
  // Windows reads the manifest of a program from resource 1.
  EXPECT_EQ(manifests[0]->name.number, 1);

  QXmlStreamReader xml(manifests[0]->data);
  QString dpiAwareness, dpiAware, executionLevel, assemblyVersion, commonControlsVersion;
  QSet<QString> supportedOs;
  QStringList open;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::EndElement) open.removeLast();
    if (!xml.isStartElement()) continue;
    open.append(xml.name().toString());
    const auto attribute = [&](const char* name) {
      return xml.attributes().value(QLatin1String(name)).toString();
    };
    if (xml.name() == QLatin1String("assemblyIdentity")) {
      if (open.contains(QLatin1String("dependentAssembly"))) {
        if (attribute("name") == QLatin1String("Microsoft.Windows.Common-Controls")) {
          commonControlsVersion = attribute("version");
        }
      } else {
        assemblyVersion = attribute("version");
      }
    } else if (xml.name() == QLatin1String("requestedExecutionLevel")) {
      executionLevel = attribute("level");
    } else if (xml.name() == QLatin1String("supportedOS")) {
      supportedOs.insert(attribute("Id").toLower());
    } else if (xml.name() == QLatin1String("dpiAwareness") &&
               xml.namespaceUri() ==
                   QLatin1String("http://schemas.microsoft.com/SMI/2016/WindowsSettings")) {
      open.removeLast();  // readElementText consumes the end tag
      dpiAwareness = xml.readElementText().trimmed();
    } else if (xml.name() == QLatin1String("dpiAware") &&
               xml.namespaceUri() ==
                   QLatin1String("http://schemas.microsoft.com/SMI/2005/WindowsSettings")) {
      open.removeLast();
      dpiAware = xml.readElementText().trimmed();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(assemblyVersion, QString::fromUtf8(skyhop::Version));
  EXPECT_EQ(dpiAwareness, "PerMonitorV2");
  EXPECT_EQ(dpiAware, "true/pm");
  EXPECT_EQ(commonControlsVersion, "6.0.0.0");
  EXPECT_EQ(executionLevel, "asInvoker");
  EXPECT_EQ(supportedOs, QSet<QString>({
                             "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
                             "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
                             "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
                         }));
}

TEST_F(CompiledResources, VersionInformationCarriesTheProjectVersionAndName) {
  const std::vector<const Resource*> versions = ofType(kRtVersion);
  ASSERT_EQ(versions.size(), 1u);
  VersionInfo info;
  readVersionNode(versions[0]->data, 0, QString(), info);
  EXPECT_EQ(info.signature, 0xFEEF04BDu);

  const QStringList parts = QString::fromUtf8(skyhop::Version).split(u'.');
  ASSERT_EQ(parts.size(), 4);
  const std::uint32_t ms = (parts[0].toUInt() << 16) | parts[1].toUInt();
  const std::uint32_t ls = (parts[2].toUInt() << 16) | parts[3].toUInt();
  EXPECT_EQ(info.fileVersionMs, ms);
  EXPECT_EQ(info.fileVersionLs, ls);
  EXPECT_EQ(info.productVersionMs, ms);
  EXPECT_EQ(info.productVersionLs, ls);
  EXPECT_EQ(info.fileType, 1u);  // an application

  EXPECT_EQ(info.strings["FileVersion"], QString::fromUtf8(skyhop::Version));
  EXPECT_EQ(info.strings["ProductVersion"], QString::fromUtf8(skyhop::Version));
  EXPECT_EQ(info.strings["FileDescription"], "skyhop");
  EXPECT_EQ(info.strings["ProductName"], "skyhop");
}

TEST_F(CompiledResources, IconGroupHasFiveSizesOf32BitImages) {
  const std::vector<const Resource*> groups = ofType(kRtGroupIcon);
  ASSERT_EQ(groups.size(), 1u);
  std::map<std::uint16_t, const Resource*> icons;
  for (const Resource* icon : ofType(kRtIcon)) icons[icon->name.number] = icon;

  QList<QSize> sizes;
  for (const IconEntry& entry : readIconDirectory(groups[0]->data, false)) {
    SCOPED_TRACE(entry.width);
    sizes.append({entry.width, entry.height});
    EXPECT_EQ(entry.bitCount, 32);
    const auto icon = icons.find(static_cast<std::uint16_t>(entry.offsetOrId));
    ASSERT_NE(icon, icons.end()) << "the group names an icon the file does not hold";
    EXPECT_EQ(icon->second->data.size(), qsizetype{entry.bytes});
    int storedBits = 0;
    EXPECT_EQ(iconImageSize(icon->second->data, &storedBits), QSize(entry.width, entry.height));
    EXPECT_EQ(storedBits, 32);
  }
  EXPECT_EQ(sizes, kIconSizes);
}

}  // namespace
