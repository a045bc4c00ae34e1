#include "qt_download.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <filesystem>

#include "platform/download_job.h"
#include "platform/location.h"

namespace desktop {
namespace {

bool IsSuccessStatus(int status) { return status >= 200 && status <= 299; }

bool IsWebScheme(const QUrl& url) {
  QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Why a path cannot be downloaded as a file, or "" when it can: only regular files are read.
std::string FileProblem(const std::string& path) {
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (ec) return ec.message();
  if (!std::filesystem::is_regular_file(status)) return "not a regular file";
  return {};
}

}  // namespace

// One transfer: the reply while it runs and the bytes that arrived for the sink. It is its own
// sink towards DownloadJob's delivery rules, forwarding to the real sink.
class QtDownloadService::Job : public glim::BufferedDownloadJob,
                               public glim::DownloadSink,
                               public std::enable_shared_from_this<Job> {
 public:
  Job(const std::shared_ptr<Shared>& shared, glim::DownloadSink* sink, std::string shownLocation)
      : BufferedDownloadJob(this), shared_(shared), target_(sink), shown_(std::move(shownLocation)) {}
  ~Job() override { ReleaseReply(); }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  void StartFile(const std::string& path) {
    shown_ = path;
    if (std::string problem = FileProblem(path); !problem.empty()) return Fail(problem);
    Start(QNetworkRequest(QUrl::fromLocalFile(QString::fromStdString(path))));
  }

  void StartUrl(const std::string& url) {
    std::string request = glim::EscapeLocationBytes(url, glim::LocationEscape::kAllButPrintableAscii);
    QUrl qurl = QUrl::fromEncoded(QByteArray::fromStdString(request));
    if (!qurl.isValid()) return Fail("not a valid location");
    Start(WebRequest(qurl));
  }

  void Cancel() override {
    DownloadJob::Cancel();
    ReleaseReply();
  }

  // ---- DownloadSink: forwards to the real sink ----
  void OnDataAvailable(glim::DownloadStream& stream, bool firstNotification) override {
    target_->OnDataAvailable(stream, firstNotification);
  }
  void OnProgress(uint32_t progress, uint32_t progressMax) override { target_->OnProgress(progress, progressMax); }
  void OnStop(bool ok, const std::string& message) override {
    target_->OnStop(ok, message);
  }

 private:
  void Start(const QNetworkRequest& request) {
    std::shared_ptr<Shared> shared = shared_.lock();
    if (!shared) return Fail("the download service has ended");
    reply_ = shared->network->get(request);
    std::weak_ptr<Job> weak = weak_from_this();
    auto with = [weak](auto member) {
      return [weak, member](auto&&... args) {
        if (std::shared_ptr<Job> job = weak.lock()) ((*job).*member)(args...);
      };
    };
    QNetworkReply* reply = reply_;
    connections_ = {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, with(&Job::TakeArrived)),
        QObject::connect(reply, &QNetworkReply::finished, reply, with(&Job::Finish)),
    };
  }

  // Redirects are followed here, not by Qt, so that each one is checked (http and https only)
  // and counted.
  static QNetworkRequest WebRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(kStallMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("GlimPlay"));
    return request;
  }

  // The location a redirect response leads to, resolved; invalid when the response is none.
  QUrl RedirectTarget(int status) const {
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return {};
    QVariant target = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (!target.isValid() || target.toUrl().isEmpty()) return {};
    return reply_->url().resolved(target.toUrl());
  }

  // Follows a redirect; false when the response is none (the caller reports it), true when
  // the download goes on or has been failed here.
  bool FollowRedirect(int status) {
    QUrl target = RedirectTarget(status);
    if (!target.isValid()) return false;
    if (!IsWebScheme(target)) {
      Fail("a redirect to " + target.toDisplayString(QUrl::RemoveUserInfo).toStdString() +
           " was refused (only http and https are followed)");
    } else if (++redirects_ > kMaxRedirects) {
      Fail("more than " + std::to_string(kMaxRedirects) + " redirects");
    } else {
      ReleaseReply();
      Start(WebRequest(target));
    }
    return true;
  }

  int Status() const {
    QVariant status = reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute) : QVariant();
    return status.isValid() ? status.toInt() : 0;  // 0: not http (a file)
  }

  // The body's bytes. Neither an error page nor the body of a redirect is the movie.
  void TakeArrived() {
    if (!reply_) return;
    QByteArray bytes = reply_->readAll();
    int status = Status();
    if (status != 0 && !IsSuccessStatus(status)) {
      if (status >= 400) refusedStatus_ = status;
      return;
    }
    if (bytes.isEmpty()) return;
    if (total_ == 0) total_ = AnnouncedLength();
    Arrive(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    received_ += static_cast<uint64_t>(bytes.size());
    Schedule(0);
  }

  // The Content-Length of the response, 0 when none was sent.
  uint64_t AnnouncedLength() const {
    QVariant length = reply_ ? reply_->header(QNetworkRequest::ContentLengthHeader) : QVariant();
    return length.isValid() && length.toLongLong() > 0 ? static_cast<uint64_t>(length.toLongLong()) : 0;
  }

  void Finish() {
    if (!reply_) return;
    QNetworkReply::NetworkError error = reply_->error();
    int status = Status();
    if (error == QNetworkReply::NoError && FollowRedirect(status)) return;
    if (refusedStatus_ == 0 && status >= 400) refusedStatus_ = status;
    bool body = refusedStatus_ == 0 && (status == 0 || IsSuccessStatus(status));
    if (body) TakeArrived();  // what is left of it
    if (body && AnnouncedLength() > 0) total_ = AnnouncedLength();
    std::string errorText = reply_->errorString().toStdString();
    ReleaseReply();
    if (refusedStatus_ != 0) return Fail("HTTP status " + std::to_string(refusedStatus_));
    if (body && total_ > 0 && received_ != total_) {
      return Fail("the connection ended after " + std::to_string(received_) + " of " + std::to_string(total_) +
                  " bytes");
    }
    if (error != QNetworkReply::NoError) return Fail(errorText);
    if (!body) return Fail("HTTP status " + std::to_string(status));
    EndWell();
    Schedule(0);
  }

  void Fail(const std::string& why) {
    ReleaseReply();
    EndFailed(shown_ + ": " + why);
    Schedule(0);
  }

  void ReleaseReply() {
    for (const QMetaObject::Connection& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    if (!reply_) return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->abort();
    reply->deleteLater();
  }

  // A delivery of its own from the event loop, never inside a call of the sink's owner.
  void Schedule(int delayMs) {
    std::shared_ptr<Shared> shared = shared_.lock();
    if (scheduled_ || !shared || !Running()) return;
    scheduled_ = true;
    QTimer::singleShot(delayMs, &shared->context, [weak = weak_from_this()] {
      if (std::shared_ptr<Job> job = weak.lock()) job->Deliver();
    });
  }

  void Deliver() {
    scheduled_ = false;
    std::shared_ptr<Shared> shared = shared_.lock();
    if (!Running() || !shared) return;
    if (shared->gate && !shared->gate()) return Schedule(kHeldRetryMs);
    DeliverRound(received_, total_);
  }

  std::weak_ptr<Shared> shared_;
  glim::DownloadSink* target_;
  std::string shown_;  // the location as messages show it
  QPointer<QNetworkReply> reply_;
  std::vector<QMetaObject::Connection> connections_;
  uint64_t received_ = 0;
  uint64_t total_ = 0;  // announced length, 0 when unknown
  int refusedStatus_ = 0;
  int redirects_ = 0;
  bool scheduled_ = false;
};

QtDownloadService::QtDownloadService() : shared_(std::make_shared<Shared>()) {
  shared_->network = new QNetworkAccessManager(&shared_->context);
}

QtDownloadService::~QtDownloadService() {
  for (const std::shared_ptr<Job>& job : jobs_) job->Cancel();
}

std::unique_ptr<glim::DownloadBinding> QtDownloadService::Begin(std::string_view location,
                                                                std::string_view baseLocation,
                                                                glim::DownloadSink* sink, std::string* error) {
  std::erase_if(jobs_, [](const std::shared_ptr<Job>& job) { return !job->Running(); });
  glim::DownloadTarget target = glim::ResolveDownloadTarget(location, baseLocation);
  if (target.kind == glim::DownloadTarget::kRefused) {
    *error = target.error;  // the control tells its host
    return nullptr;
  }
  auto job = std::make_shared<Job>(shared_, sink, glim::LocationForMessages(target.where));
  if (target.kind == glim::DownloadTarget::kFile) {
    job->StartFile(target.where);
  } else {
    job->StartUrl(target.where);
  }
  jobs_.push_back(job);
  return std::make_unique<glim::JobBinding>(job);
}

bool QtDownloadService::Pump(uint32_t, int32_t) {
  std::erase_if(jobs_, [](const std::shared_ptr<Job>& job) { return !job->Running(); });
  return !jobs_.empty();
}

}  // namespace desktop
