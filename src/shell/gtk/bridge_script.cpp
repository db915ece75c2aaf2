#include "shell/gtk/shell_app.hpp"

namespace quorvane::shell::gtk {

// Injected at document start into the top frame. It is the page's only door to the program:
//   window.__QUORVANE_IPC__.invoke(name, args) -> Promise<JSON value>   a program command
//   window.__QUORVANE_IPC__.shell(op, args)    -> Promise<JSON value>   a shell facility ("dialog:save", ...)
// Both reject with an Error whose message is exactly the error text. Replies arrive as [ok, value as JSON text].
const char* const kBridgeScript = R"js((() => {
  'use strict';
  if (window.__QUORVANE_IPC__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.quorvane;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);

  const send = (kind, name, args) => {
    let text;
    try {
      text = JSON.stringify({ kind, name: String(name), args: args === undefined || args === null ? {} : args });
    } catch (e) {
      return Promise.reject(new Error('IPC arguments are not JSON: ' + (e && e.message)));
    }
    return post(text).then(
      (answer) => {
        const ok = answer[0];
        const value = JSON.parse(answer[1]);
        if (ok) return value;
        throw new Error(value);
      },
      (e) => {
        throw new Error(e && e.message !== undefined ? String(e.message) : String(e));
      },
    );
  };

  const toBytes = (data) => {
    if (typeof data === 'string') return new TextEncoder().encode(data);
    if (data instanceof Uint8Array) return data;
    if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
    if (data instanceof ArrayBuffer) return new Uint8Array(data);
    return Uint8Array.from(data);
  };
  const toBase64 = (bytes) => {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(s);
  };

  const invoke = (name, args) => send('command', name, args);
  const shell = (op, args) => {
    if (op === 'fs:write_file' && args && typeof args === 'object' && args.data !== undefined) {
      try {
        args = Object.assign({}, args, { data: toBase64(toBytes(args.data)) });
      } catch (e) {
        return Promise.reject(new Error('fs:write_file: data must be bytes or text'));
      }
    }
    return send('shell', op, args);
  };

  Object.defineProperty(window, '__QUORVANE_IPC__', {
    value: Object.freeze({ invoke, shell }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // Links meant for a new window open in the user's default browser instead.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.target instanceof Element ? e.target.closest('a') : null;
    if (!a || !a.href || a.target !== '_blank') return;
    if (!/^(https?:\/\/|mailto:|tel:)/.test(a.href)) return;
    e.preventDefault();
    shell('shell-open:open', { path: a.href }).catch(() => {});
  });
})();)js";

}  // namespace quorvane::shell::gtk
