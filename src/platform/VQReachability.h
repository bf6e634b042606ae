#pragma once
// Network reachability: the handler hears the status at its first determination and at every
// change, on the main thread. The real monitor asks Qt's network configuration manager; tests
// install a double that reports what they say.

#include <QObject>

#include <functional>
#include <memory>

class QNetworkConfigurationManager;

class VQReachability {
 public:
  enum class Status { Unknown, NotReachable, Reachable };
  using Handler = std::function<void(Status)>;

  virtual ~VQReachability() = default;
  // Starts monitoring (again) with this handler; the first status follows from the event loop.
  virtual void startMonitoring(Handler handler) = 0;
  virtual void stopMonitoring() = 0;
  virtual Status status() const = 0;

  static VQReachability& current();
  static void setCurrent(VQReachability* reachability);  // nullptr restores the real monitor
};

class VQNetworkReachability : public QObject, public VQReachability {
  Q_OBJECT
 public:
  VQNetworkReachability();
  ~VQNetworkReachability() override;
  void startMonitoring(Handler handler) override;
  void stopMonitoring() override;
  Status status() const override;

 private:
  void report();
  std::unique_ptr<QNetworkConfigurationManager> manager_;
  Handler handler_;
  Status last_ = Status::Unknown;
  bool reported_ = false;
};
