// The UNO connection to the private office: a socket this layer connected itself, to the pipe the
// office accepts on in its own profile folder, and the bridge over it.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <cppuhelper/implbase1.hxx>

#include "platform/office/office_uno.h"

namespace platform::office {

namespace {

// A connection over a connected stream socket, as the bridge reads and writes it: a read takes as
// many bytes as asked for, fewer only where the other end went away; a write all or throws. The close
// shuts the socket down at once (a read that waits on it returns), the descriptor goes with the last
// reference.
class SocketConnection : public cppu::WeakImplHelper1<connection::XConnection> {
  public:
    SocketConnection(int fd, OUString description) : fd_(fd), description_(std::move(description)) {}
    ~SocketConnection() override { ::close(fd_); }

    sal_Int32 SAL_CALL read(Sequence<sal_Int8>& bytes, sal_Int32 count) override {
        if (closed_) throw io::IOException("connection closed");
        if (count < 0) count = 0;
        if (bytes.getLength() < count) bytes.realloc(count);
        sal_Int32 got = 0;
        while (got < count) {
            const ssize_t n = ::recv(fd_, bytes.getArray() + got, static_cast<size_t>(count - got), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<sal_Int32>(n);
        }
        if (got < bytes.getLength()) bytes.realloc(got);
        return got;
    }

    void SAL_CALL write(const Sequence<sal_Int8>& bytes) override {
        if (closed_) throw io::IOException("connection closed");
        const sal_Int8* at = bytes.getConstArray();
        size_t left = static_cast<size_t>(bytes.getLength());
        while (left > 0) {
            const ssize_t n = ::send(fd_, at, left, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw io::IOException("connection lost");
            at += n;
            left -= static_cast<size_t>(n);
        }
    }

    void SAL_CALL flush() override {}

    void SAL_CALL close() override {
        if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
    }

    OUString SAL_CALL getDescription() override { return description_; }

  private:
    const int fd_;
    const OUString description_;
    std::atomic<bool> closed_{false};
};

}  // namespace

Reference<uno::XComponentContext> bridgeToOffice(const Reference<uno::XComponentContext>& local, int fd,
                                                 const std::string& pipeName,
                                                 Reference<lang::XComponent>& bridgeMade) {
    const OUString description = OUString::createFromAscii(("pipe,name=" + pipeName).c_str());
    Reference<connection::XConnection> connection(new SocketConnection(fd, description));
    Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(local);
    Reference<bridge::XBridge> bridge = factory->createBridge(OUString(), "urp", connection, nullptr);
    bridgeMade.set(bridge, UNO_QUERY);
    Reference<uno::XComponentContext> context(bridge->getInstance("StarOffice.ComponentContext"),
                                              UNO_QUERY_THROW);
    return context;
}

}  // namespace platform::office
