#pragma once
// The owner of HTTP requests is told here when one has ended. Both calls come on the main thread.

class VQConnection;

class VQConnectionDelegate {
 public:
  virtual ~VQConnectionDelegate() = default;
  // An answer arrived (for a download: and was read); responseText / responseBytes hold it.
  virtual void requestSuccess(VQConnection* request) = 0;
  // The transfer failed (no connection, timeout, refused status or content type); error() is set.
  virtual void requestError(VQConnection* request) = 0;
};
