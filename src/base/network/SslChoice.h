#pragma once

#include <memory>
#include <type_traits>

class QSslConfiguration;

// The TLS configuration of a transfer, held without QtNetwork's code: the window part passes
// it on, and only the network code (and whoever sets one, as tests do to trust their own
// server) reads or makes a QSslConfiguration. Empty is the default configuration, whose
// peers are verified against the system's certificates.
class TSslChoice {
public:
    TSslChoice() = default;
    // From a QSslConfiguration (made where that type is known: a template, so that this
    // header needs no QtNetwork).
    template <class TConfig, class = std::enable_if_t<std::is_same_v<TConfig, QSslConfiguration>>>
    TSslChoice(const TConfig& Config) : m_config(std::make_shared<const TConfig>(Config))
    {
    }

    // The configuration set, or nullptr for the default one.
    const QSslConfiguration* Get() const { return m_config.get(); }

private:
    std::shared_ptr<const QSslConfiguration> m_config;
};
