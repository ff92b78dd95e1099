// The page's alert and confirm go to the shell's native message boxes.
(() => {
  const ipc = window.__TAVRO_IPC__;
  window.alert = (message) => {
    ipc.invoke('dialog|message', { message: String(message) }).catch(() => {});
  };
  window.confirm = (message) =>
    ipc.invoke('dialog|confirm', { message: String(message) }).catch(() => false);
})();
