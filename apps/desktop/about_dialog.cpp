/*
 * Gathers the player's version and the versions of the libraries it uses into the About dialog's
 * text. PlayerLibraries asks each library at run time where it can, and falls back to the version
 * it was built against where it cannot. AboutText formats that list under a heading line, and
 * AboutDialog shows the text in a selectable label with a Close button.
 */
#include "about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QtGlobal>

// The IJG interface's header needs the standard types before it.
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#ifndef GLIMPLAY_NO_HTTP
#include <curl/curl.h>
#endif

#include "common/version.h"

namespace desktop {
namespace {

// 2001005 -> "2.1.5": the IJG interface has no call that tells libjpeg-turbo's version, so the
// one built against is named.
QString JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  constexpr int number = LIBJPEG_TURBO_VERSION_NUMBER;
  // The three parts are millions, thousands and units of the packed number, each taken modulo the
  // part above.
  return QStringLiteral("%1.%2.%3").arg(number / 1000000).arg(number / 1000 % 1000).arg(number % 1000);
#else
  // Without libjpeg-turbo's macro only the interface level is known, so that level is shown
  // instead of a library release.
  return QStringLiteral("%1 (IJG interface)").arg(JPEG_LIB_VERSION);
#endif
}

QString FreeTypeVersion() {
  FT_Library library = nullptr;
  // If the library cannot start, the version compiled against is shown, so the row is never empty.
  if (FT_Init_FreeType(&library) != 0) return QStringLiteral("%1.%2.%3").arg(FREETYPE_MAJOR).arg(FREETYPE_MINOR).arg(FREETYPE_PATCH);
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  // The library is started only to read its version and is released at once.
  FT_Done_FreeType(library);
  return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}

// 21401 -> "2.14.1".
QString FontconfigVersion() {
  int number = FcGetVersion();
  // The parts are ten-thousands, hundreds modulo 100 and units modulo 100 of the number
  // libfontconfig reports at run time.
  return QStringLiteral("%1.%2.%3").arg(number / 10000).arg(number / 100 % 100).arg(number % 100);
}

}  // namespace

std::vector<std::pair<QString, QString>> PlayerLibraries() {
  std::vector<std::pair<QString, QString>> libraries{
      {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
      {QStringLiteral("libjpeg-turbo"), JpegVersion()},
      {QStringLiteral("libpng"), QString::fromLatin1(png_get_libpng_ver(nullptr))},
      {QStringLiteral("FreeType"), FreeTypeVersion()},
      {QStringLiteral("Fontconfig"), FontconfigVersion()},
  };
#ifndef GLIMPLAY_NO_HTTP
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  QString curlVersion = QString::fromLatin1(curl->version);
  // ssl_version is null when libcurl was built without TLS; otherwise it follows in parentheses,
  // as in "8.5.0 (OpenSSL/3.0.13)".
  if (curl->ssl_version) curlVersion += QStringLiteral(" (%1)").arg(QString::fromLatin1(curl->ssl_version));
  // libcurl comes last and is listed only in builds with HTTP.
  libraries.emplace_back(QStringLiteral("libcurl"), curlVersion);
#endif
  return libraries;
}

QString AboutText() {
  QString text = QStringLiteral("GlimPlay %1\n").arg(QString::fromLatin1(glimcli::GlimPlayVersion()));
  text += QStringLiteral("The desktop player of Glimmora movies.\n\nLibraries:\n");
  for (const auto& [name, version] : PlayerLibraries()) text += QStringLiteral("  %1 %2\n").arg(name, version);
  // trimmed() drops the newline after the last library line.
  return text.trimmed();
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(tr("About GlimPlay"));
  text_ = new QLabel(AboutText(), this);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a version can be copied into a report
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // The Close button emits rejected, which closes the dialog through reject().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  // The fixed size constraint sizes the dialog to the label's text and keeps the user from
  // resizing it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

// This is the label's current text, which the constructor set to AboutText().
QString AboutDialog::Text() const { return text_->text(); }

}  // namespace desktop
