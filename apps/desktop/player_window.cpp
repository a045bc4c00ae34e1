#include "player_window.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "common/output_file.h"
#include "control/member_table.h"
#include "movie/movie_stream.h"
#include "platform/image_device_context.h"
#include "platform/location.h"
#include "surface_copy.h"

namespace desktop {
namespace {

// The name this program's messages start with (see ToolName).
std::string Tool() { return ToolName(QCoreApplication::arguments().value(0)); }

constexpr QSize kDefaultSize{550, 400};
constexpr int kHeaderProbeBytes = 64;  // file and movie headers together are at most 29 bytes

// A path (no scheme) becomes its file: location, so that any name survives the way to the
// control; a location stays as it is.
std::string LocationOf(const std::string& pathOrLocation) {
  if (glim::IsAbsoluteLocation(pathOrLocation)) return pathOrLocation;
  return glim::PathToFileLocation(pathOrLocation);
}

// The movie's name: the last segment of its location, decoded.
QString MovieName(const std::string& location) {
  QString name = QUrl::fromEncoded(QByteArray::fromStdString(location)).fileName();
  return name.isEmpty() ? QString::fromStdString(glim::LocationForMessages(location)) : name;
}

// The frame size of a local movie from its header, or an invalid size.
QSize LocalFrameSize(const std::string& location) {
  std::string path, error;
  if (glim::LocationScheme(location) != "file" || !glim::FileLocationToPath(location, &path, &error)) return {};
  std::ifstream in(path, std::ios::binary);
  char bytes[kHeaderProbeBytes];
  in.read(bytes, sizeof bytes);
  glim::MovieStream stream;
  stream.Append(reinterpret_cast<const uint8_t*>(bytes), static_cast<int32_t>(in.gcount()));
  if (!stream.EnsureHeader()) return {};
  const glim::SRect& frame = stream.FrameRect();
  auto side = [](int64_t twips) { return static_cast<int>(std::clamp<int64_t>(twips / 20, 1, kMaxWindowSide)); };
  return QSize(side(int64_t{frame.xmax} - frame.xmin), side(int64_t{frame.ymax} - frame.ymin));
}

// A location as messages show it: a local file as its path.
std::string ShownLocation(const std::string& location) {
  std::string path, error;
  if (glim::LocationScheme(location) == "file" && glim::FileLocationToPath(location, &path, &error)) return path;
  return glim::LocationForMessages(location);
}

// The current directory as the document relative locations are taken from.
std::string CurrentDirectoryLocation() {
  std::string location = glim::PathToFileLocation(QDir::currentPath().toStdString());
  if (location.empty() || location.back() != '/') location += '/';
  return location;
}

// What a drop carries that the player opens: a local .glm file (its path), or an http: or https:
// location (a link dragged from a browser: its URL list, or its text when only that comes);
// "" for anything else.
QString DroppedMovie(const QMimeData* mime) {
  if (!mime) return {};
  QUrl url;
  if (mime->hasUrls() && !mime->urls().isEmpty()) {
    url = mime->urls().front();
  } else if (mime->hasText()) {
    url = QUrl(mime->text().trimmed(), QUrl::StrictMode);
  }
  if (url.isLocalFile()) {
    return url.toLocalFile().endsWith(QLatin1String(".glm"), Qt::CaseInsensitive) ? url.toLocalFile() : QString();
  }
  QString scheme = url.scheme().toLower();
  if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()) {
    return QString::fromLatin1(url.toEncoded());
  }
  return {};
}

}  // namespace

PlayerWindow::PlayerWindow(DesktopPlatform* platform, const DesktopOptions& options, WindowOutput output)
    : platform_(platform), options_(options), output_(std::move(output)) {
  setWindowTitle(QStringLiteral("GlimPlay"));
  setAcceptDrops(true);
  pages_ = new QStackedWidget(this);
  player_ = new PlayerWidget(pages_);
  errorPage_ = new QLabel(pages_);
  errorPage_->setAlignment(Qt::AlignCenter);
  errorPage_->setWordWrap(true);
  errorPage_->setMargin(24);
  errorPage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pages_->addWidget(player_);
  pages_->addWidget(errorPage_);
  position_ = new PositionBar({.seek = [this](int32_t frame) { SeekTo(frame); },
                               .dragStarted = [this] { HoldForDrag(); },
                               .dragEnded = [this] { ResumeAfterDrag(); },
                               .playPause = [this] { TogglePlay(); }});
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pages_, 1);
  layout->addWidget(position_);
  setCentralWidget(central);
  BuildMenus();
  positionText_ = new QLabel(this);
  loadState_ = new QLabel(this);
  statusBar()->addPermanentWidget(positionText_);
  statusBar()->addPermanentWidget(loadState_);
  ShowLoadState(tr("No movie: File > Open File"));

  platform_->downloads.SetDeliveryGate([this] { return !player_->InModalLoop(); });

  std::string error;
  if (!host_.Create(CurrentDirectoryLocation(), this, &error)) {
    ShowError(error);
    Err() << Tool() << ": " << error << "\n";
    return;
  }
  // Settings first, as a page's parameters reach the control before it has a window.
  if (!options_.params.empty() && glim::Failed(host_.LoadParams(options_.params))) {
    Err() << Tool() << ": the --param settings could not be loaded\n";
  }
  QSize size = kDefaultSize;
  if (!options_.location.empty()) {
    location_ = LocationOf(options_.location);
    if (QSize frame = LocalFrameSize(location_); frame.isValid()) size = frame;
    setWindowTitle(MovieName(location_));
    // The control takes any location; whether it downloads is told by OnDownloadStopped.
    (void)host_.SetMovie(location_);
  }
  if (options_.width > 0) size.setWidth(options_.width);
  if (options_.height > 0) size.setHeight(options_.height);
  player_->SetPreferredSize(size);
  resize(sizeHint());
  host_.Activate(player_);
  propertiesAction_->setEnabled(true);
}

PlayerWindow::~PlayerWindow() {
  delete properties_;  // its page lets the control go before the host does
  platform_->downloads.SetDeliveryGate({});
}

void PlayerWindow::BuildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys, auto slot) {
    QAction* action = menu->addAction(text, this, slot);
    action->setShortcut(keys);
    addAction(action);  // the shortcut works while the menu bar is hidden (full screen)
    return action;
  };
  add(file, tr("&Open File..."), QKeySequence::Open, [this] { OpenFileDialog(); });
  add(file, tr("Open &Location..."), QKeySequence(Qt::CTRL | Qt::Key_L), [this] { OpenLocationDialog(); });
  recentMenu_ = file->addMenu(tr("Open &Recent"));
  // Read afresh each time the File menu opens: another player window may have opened a movie
  // meanwhile (and an empty list's submenu is disabled, so it never opens by itself).
  connect(file, &QMenu::aboutToShow, this, [this] { BuildRecentMenu(); });
  BuildRecentMenu();
  add(file, tr("&Export Frame as PNG..."), QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportDialog(); });
  file->addSeparator();
  // Enabled once the control exists: without a movie the page still sets one.
  propertiesAction_ = add(file, tr("&Properties..."), QKeySequence(Qt::ALT | Qt::Key_Return), [this] { ShowProperties(); });
  propertiesAction_->setEnabled(false);
  file->addSeparator();
  add(file, tr("&Quit"), QKeySequence::Quit, [this] { close(); });
  QMenu* view = menuBar()->addMenu(tr("&View"));
  fullScreenAction_ = add(view, tr("&Full Screen"), QKeySequence(Qt::Key_F11), [this] { SetFullScreen(!isFullScreen()); });
  fullScreenAction_->setCheckable(true);
  view->addSeparator();
  // Zoom through the player's own methods, as a page's script zooms: about the view's centre.
  add(view, tr("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { CallControl(glim::kDispIdZoom, 50); });
  add(view, tr("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { CallControl(glim::kDispIdZoom, 200); });
  add(view, tr("Show &All"), QKeySequence(Qt::CTRL | Qt::Key_0), [this] { CallControl(glim::kDispIdZoom, 0); });
  view->addSeparator();
  // A zoomed or full-screen photograph is smooth only when bitmaps are smoothed while playing.
  bestQualityAction_ = add(view, tr("&Best Quality"), QKeySequence(), [this] { SetBestQuality(!host_.BestQuality()); });
  bestQualityAction_->setCheckable(true);
  connect(view, &QMenu::aboutToShow, this, [this] { bestQualityAction_->setChecked(host_.BestQuality()); });
  QMenu* movie = menuBar()->addMenu(tr("&Movie"));
  add(movie, tr("&Play / Pause"), QKeySequence(Qt::Key_Space), [this] { TogglePlay(); });
  add(movie, tr("&Rewind"), QKeySequence(Qt::Key_Home), [this] { CallControl(glim::kDispIdRewind); });
  add(movie, tr("Step &Forward"), QKeySequence(Qt::Key_Right), [this] { CallControl(glim::kDispIdForward); });
  add(movie, tr("Step &Back"), QKeySequence(Qt::Key_Left), [this] { CallControl(glim::kDispIdBack); });
  movie->addSeparator();
  loopAction_ = add(movie, tr("&Loop"), QKeySequence(Qt::Key_L), [this] { ToggleLoop(); });
  loopAction_->setCheckable(true);
  // The context menu, a page's script or a remote may have changed it since.
  connect(movie, &QMenu::aboutToShow, this, [this] { loopAction_->setChecked(Loop()); });
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  add(help, tr("&About GlimPlay"), QKeySequence(), [this] { ShowAbout(); });
}

void PlayerWindow::BuildRecentMenu() {
  recentMenu_->clear();
  QStringList locations = recent_.Locations();
  for (int i = 0; i < locations.size(); ++i) {
    QString location = locations[i];
    QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(RecentEntryText(location)),
                                             this, [this, location] { Open(location.toStdString()); });
    action->setToolTip(location);
    action->setStatusTip(location);
  }
  if (!locations.isEmpty()) recentMenu_->addSeparator();
  QAction* clear = recentMenu_->addAction(tr("&Clear Recent"), this, [this] {
    recent_.Clear();
    BuildRecentMenu();
  });
  clear->setEnabled(!locations.isEmpty());
  recentMenu_->setEnabled(!locations.isEmpty());
}

void PlayerWindow::TogglePlay() {
  if (host_.Playing()) {
    CallControl(glim::kDispIdStop);
  } else {
    CallControl(glim::kDispIdPlay);
  }
}

bool PlayerWindow::Loop() {
  bool loop = false;  // stays false when there is no control to ask
  if (glim::IGlimmora* control = host_.Control()) (void)glim::GetBool(control, glim::kDispIdLoop, &loop);
  return loop;
}

// The control's Loop, read afresh: the item's check may be older than a change from elsewhere.
void PlayerWindow::ToggleLoop() {
  glim::IGlimmora* control = host_.Control();
  if (!control) return;
  bool loop = !Loop();
  (void)glim::PutProperty(control, glim::kDispIdLoop, glim::VariantFromBool(loop));  // a put that cannot fail
  loopAction_->setChecked(Loop());
}

void PlayerWindow::SetBestQuality(bool on) {
  glim::IGlimmora* control = host_.Control();
  if (control && on != host_.BestQuality()) {
    if (on) (void)glim::GetLong(control, glim::kDispIdQuality, &qualityBeforeBest_);  // a read that cannot fail
    (void)glim::PutProperty(control, glim::kDispIdQuality, glim::VariantFromI4(on ? 1 : qualityBeforeBest_));
    host_.SetBestQuality(on);
  }
  bestQualityAction_->setChecked(host_.BestQuality());
}

void PlayerWindow::SeekTo(int32_t frame) {
  glim::IGlimmora* control = host_.Control();
  if (!control) return;
  bool playOn = !position_->Dragging() && host_.Playing();
  (void)glim::PutProperty(control, glim::kDispIdFrameNum, glim::VariantFromI4(frame));  // which stops the clock
  if (playOn) PlayOnAfterSeek();
}

void PlayerWindow::HoldForDrag() {
  resumeAfterDrag_ = host_.Playing();
  if (resumeAfterDrag_) CallControl(glim::kDispIdStop);
}

void PlayerWindow::ResumeAfterDrag() {
  if (resumeAfterDrag_) PlayOnAfterSeek();
  resumeAfterDrag_ = false;
}

// Plays on from the frame sought, except from the last one of a movie that does not loop: there
// Play would start again from the first frame, away from where the person went.
void PlayerWindow::PlayOnAfterSeek() {
  int32_t frames = 0;
  if (host_.TotalFrames(&frames) == glim::S_OK && host_.FrameNum() >= frames - 1 && !Loop()) return;
  CallControl(glim::kDispIdPlay);
}

void PlayerWindow::ShowPosition() {
  MoviePosition position;
  if (host_.Control()) {
    int32_t frames = 0;
    if (host_.TotalFrames(&frames) == glim::S_OK) {
      position.frames = frames;
      position.rate = host_.FrameRate();
      position.frame = host_.FrameNum();
    }
    position.playing = host_.Playing();
  }
  position_->Show(position);
  positionText_->setText(PositionText(position));
}

// A method of the running control, if there is one (none before the window has a movie). A
// menu item has nowhere to show a failure, and the methods fail only on a control gone wrong.
void PlayerWindow::CallControl(glim::DispId method, std::optional<int32_t> argument) {
  glim::IGlimmora* control = host_.Control();
  if (!control) return;
  glim::Variant value = glim::VariantFromI4(argument.value_or(0));
  (void)glim::CallMethod(control, method, argument ? std::span<const glim::Variant>(&value, 1)
                                                   : std::span<const glim::Variant>());
}

void PlayerWindow::ReadyStateChanged(int32_t state) {
  if (state == 3) ShowLoadState(tr("Loading..."));
  if (notifications_) notifications_->ReadyStateChanged(state);
}

void PlayerWindow::Progress(int32_t percent) {
  ShowLoadState(tr("Loading... %1%").arg(percent));
  if (notifications_) notifications_->Progress(percent);
}

void PlayerWindow::FrameChanged(int32_t frame) {
  ShowPosition();
  if (notifications_) notifications_->FrameChanged(frame);
}

void PlayerWindow::PlayStateChanged(bool playing) {
  ShowPosition();
  if (notifications_) notifications_->PlayStateChanged(playing);
}

glim::HResult PlayerWindow::OpenLocation(const std::string& location, const std::string& target) {
  if (notifications_) notifications_->OpenLocation(location, target);
  PrintJson({{"event", "navigate"}, {"location", QString::fromStdString(location)},
             {"target", QString::fromStdString(target)}});
  QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(location));
  bool opened = output_.openUrl ? output_.openUrl(url) : QDesktopServices::openUrl(url);
  if (!opened) ShowStatus(tr("Could not open %1").arg(url.toDisplayString()));
  return opened ? glim::S_OK : glim::E_FAIL;
}

void PlayerWindow::LocationRefused(const std::string& location, const std::string& reason) {
  PrintJson({{"event", "refused"}, {"location", QString::fromStdString(location)},
             {"reason", QString::fromStdString(reason)}});
  if (notifications_) notifications_->LocationRefused(location, reason);
  Err() << Tool() << ": refused to open " << location << ": " << reason << "\n";
  ShowStatus(tr("Refused to open %1: %2").arg(QString::fromStdString(location), QString::fromStdString(reason)));
}

// While the player's menu is up, the window's own menus wait.
void PlayerWindow::ModelessChanged(bool enable) { menuBar()->setEnabled(enable); }

void PlayerWindow::Open(const std::string& pathOrLocation) {
  location_ = LocationOf(pathOrLocation);
  options_.recent = true;  // only the movie the window started with may be a temporary copy
  ShowMovieLocation();
  (void)host_.SetMovie(location_);  // as above: a failed download is reported when it ends
}

// A new movie: its name as the title, the picture instead of an earlier error.
void PlayerWindow::ShowMovieLocation() {
  setWindowTitle(MovieName(location_));
  pages_->setCurrentWidget(player_);
  statusBar()->clearMessage();
  ShowPosition();
  if (notifications_) notifications_->MovieChanged(location_);
}

PropertiesDialog* PlayerWindow::ShowProperties() {
  if (properties_) {
    properties_->raise();
    properties_->activateWindow();
    return properties_;
  }
  auto* dialog = new PropertiesDialog(host_.Control(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (!dialog->Loaded()) {
    Err() << Tool() << ": " << dialog->Error() << "\n";
    ShowStatus(QString::fromStdString(dialog->Error()));
    delete dialog;
    return nullptr;
  }
  dialog->SetAppliedHandler([this] { OnPropertiesApplied(); });
  properties_ = dialog;
  dialog->open();  // modal to this window; the movie plays on
  return dialog;
}

AboutDialog* PlayerWindow::ShowAbout() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return about_;
  }
  auto* dialog = new AboutDialog(this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  about_ = dialog;
  dialog->open();  // modal to this window; the movie plays on
  return dialog;
}

// The page gives the control its location as typed; a new one is shown as Open shows it (the
// control keeps what is shown when the location was emptied).
void PlayerWindow::OnPropertiesApplied() {
  std::string movie = host_.Movie();
  if (movie.empty() || movie == location_) return;
  location_ = movie;
  ShowMovieLocation();
}

void PlayerWindow::DownloadEnded(const std::string& location, bool ok, const std::string& message) {
  if (notifications_) notifications_->DownloadEnded(ok, message);
  if (!ok) {
    Err() << Tool() << ": " << message << "\n";
    ShowLoadState(tr("Download failed"));
    if (host_.FrameNum() >= 0) {
      ShowStatus(tr("Download failed: %1").arg(QString::fromStdString(message)));
    } else {
      ShowError(message);
    }
    return;
  }
  int32_t frames = 0;
  glim::HResult hr = host_.TotalFrames(&frames);
  if (hr == glim::E_PENDING || glim::Failed(hr)) {
    std::string why = ShownLocation(location) + (hr == glim::E_PENDING ? ": the movie ends before its header is complete"
                                                                       : ": not a Glimmora movie");
    Err() << Tool() << ": " << why << "\n";
    ShowError(why);
    return;
  }
  ShowLoadState(frames == 1 ? tr("1 frame") : tr("%1 frames").arg(frames));
  ShowPosition();
  // A movie that played joins Open Recent; one that could not be shown is not worth offering.
  if (options_.recent) recent_.Add(location_);
}

// Shown in the status bar beside what the end of the download shows; a movie that arrived cut
// short plays what it has and says how much that is.
void PlayerWindow::MovieProblemFound(const glim::MovieProblem& problem) {
  QString text = QString::fromStdString(problem.message);
  if (problem.framesAnnounced > 0) {
    text = tr("%1 (%2 of %3 frames arrived)").arg(text).arg(problem.framesArrived).arg(problem.framesAnnounced);
  }
  if (problem.kind == glim::MovieProblemKind::kDownloadFailed) text = tr("Download failed: %1").arg(text);
  if (problem.kind == glim::MovieProblemKind::kCutShort && problem.framesAnnounced > 0) {
    Err() << Tool() << ": " << ShownLocation(problem.location) << ": " << text.toStdString() << "\n";
  }
  ShowStatus(text);
  // A movie that cannot be shown at all reaches the remote through the error page (ShowError).
  if (notifications_ && problem.kind == glim::MovieProblemKind::kCutShort) {
    notifications_->MovieProblemFound(text.toStdString());
  }
}

void PlayerWindow::Command(const std::string& command, const std::string& args) {
  PrintJson({{"event", "GMCommand"}, {"command", QString::fromStdString(command)},
             {"args", QString::fromStdString(args)}});
  if (notifications_) notifications_->Command(command, args);
  if (options_.onCommand.empty()) return;
  // Exactly two arguments, no shell: nothing the movie sends can change what runs.
  QString program = QString::fromStdString(options_.onCommand);
  if (!QProcess::startDetached(program, {QString::fromStdString(command), QString::fromStdString(args)})) {
    Err() << Tool() << ": could not start " << options_.onCommand << "\n";
    ShowStatus(tr("Could not start %1").arg(program));
  }
}

bool PlayerWindow::ExportFrame(const QString& path, std::string* error) {
  if (host_.FrameNum() < 0) {
    *error = "no frame is shown yet";
    return false;
  }
  int32_t width = std::max(player_->width(), 1), height = std::max(player_->height(), 1);
  glim::RenderSurface image;
  if (!glim::CreateWindowImage(&image, width, height)) {
    *error = "no memory for an image of that size";
    return false;
  }
  glim::ImageDeviceContext dc(&image);
  if (glim::Failed(host_.DrawFrame(&dc, glim::SRect{0, width, 0, height}))) {
    *error = "the player could not draw its frame";
    return false;
  }
  // Encoded in memory, then written by the tools' output rule (common/output_file.h): under a
  // temporary name beside the file, put in place only once written and closed whole, so a full
  // disk or a refusing folder leaves no half picture, and the message gives the system's reason.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !SurfaceToImage(image).save(&buffer, "PNG")) {
    *error = "the frame could not be encoded as PNG";
    return false;
  }
  glimcli::OutputFile file;
  if (!file.Open(QFile::encodeName(path).toStdString(), error)) return false;
  errno = 0;
  if (std::fwrite(png.constData(), 1, static_cast<size_t>(png.size()), file.Stream()) != static_cast<size_t>(png.size())) {
    file.Abandon(errno, error);
    return false;
  }
  return file.Commit(error);
}

void PlayerWindow::SetFullScreen(bool on) {
  menuBar()->setVisible(!on);
  statusBar()->setVisible(!on);
  position_->setVisible(!on);
  fullScreenAction_->setChecked(on);
  if (on) {
    showFullScreen();
  } else {
    showNormal();
  }
}

QString PlayerWindow::ErrorText() const {
  return pages_->currentWidget() == errorPage_ ? errorPage_->text() : QString();
}

QString PlayerWindow::StatusText() const { return statusBar()->currentMessage(); }
QString PlayerWindow::LoadStateText() const { return loadState_->text(); }
QString PlayerWindow::PositionStatusText() const { return positionText_->text(); }

void PlayerWindow::ShowError(const std::string& message) {
  errorPage_->setText(QString::fromStdString(message));
  pages_->setCurrentWidget(errorPage_);
  ShowLoadState(QString());
  ShowStatus(QString::fromStdString(message));
  if (notifications_) notifications_->MovieProblemFound(message);
}

// The status bar cuts a long message at the window's edge; its tooltip keeps it whole.
void PlayerWindow::ShowStatus(const QString& text) {
  statusBar()->showMessage(text);
  statusBar()->setToolTip(text);
}
void PlayerWindow::ShowLoadState(const QString& text) { loadState_->setText(text); }

void PlayerWindow::PrintJson(const QJsonObject& line) {
  Out() << QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString() << "\n";
  Out().flush();
}

std::ostream& PlayerWindow::Out() const { return output_.out ? *output_.out : std::cout; }
std::ostream& PlayerWindow::Err() const { return output_.err ? *output_.err : std::cerr; }

void PlayerWindow::OpenFileDialog() {
  QString path = QFileDialog::getOpenFileName(this, tr("Open Movie"), QString(), tr("Glimmora movies (*.glm);;All files (*)"));
  if (!path.isEmpty()) Open(path.toStdString());
}

void PlayerWindow::OpenLocationDialog() {
  bool ok = false;
  QString location = QInputDialog::getText(this, tr("Open Location"), tr("Movie location (http, https or file):"),
                                           QLineEdit::Normal, QString(), &ok);
  if (ok && !location.trimmed().isEmpty()) Open(location.trimmed().toStdString());
}

QString PlayerWindow::ExportPathFor(const QString& typed) {
  if (typed.isEmpty() || !QFileInfo(typed).suffix().isEmpty()) return typed;
  return typed + QStringLiteral(".png");
}

void PlayerWindow::ExportDialog() {
  QString suggested = QFileInfo(windowTitle()).completeBaseName() + QStringLiteral(".png");
  QString path = QFileDialog::getSaveFileName(this, tr("Export Frame"), suggested, tr("PNG images (*.png)"));
  if (path.isEmpty()) return;
  path = ExportPathFor(path);
  std::string error;
  if (ExportFrame(path, &error)) {
    ShowStatus(tr("Frame written to %1").arg(path));
  } else {
    Err() << Tool() << ": " << error << "\n";
    ShowStatus(tr("Export failed: %1").arg(QString::fromStdString(error)));
  }
}

void PlayerWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedMovie(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void PlayerWindow::dropEvent(QDropEvent* event) {
  QString path = DroppedMovie(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  Open(path.toStdString());
}

void PlayerWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && isFullScreen()) return SetFullScreen(false);
  QMainWindow::keyPressEvent(event);
}

}  // namespace desktop
