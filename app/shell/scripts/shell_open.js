// New-window links to web, mail and phone addresses open in the system's default handler.
(() => {
  const ipc = window.__TAVRO_IPC__;
  const install = () => {
    document.body.addEventListener('click', (event) => {
      let link = event.target;
      while (link && !(link instanceof HTMLAnchorElement)) link = link.parentElement;
      if (!link) return;
      const address = link.href;
      if (!address || !/^(https?:\/\/|mailto:|tel:)/.test(address) || link.target !== '_blank') return;
      ipc.invoke('shell|open', { path: address }).catch(() => {});
      event.preventDefault();
    });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install);
  else install();
})();
