// The pictures of the compared pair, shared by both documents and emptied when another pair loads.

export class ComparePictures {
  private readonly pictures = new Map<string, HTMLImageElement>();

  constructor(private readonly loaded: () => void) {}

  get(url: string): HTMLImageElement | undefined {
    return this.pictures.get(url);
  }

  /** Drops the pictures held and starts loading the given ones; each asks for a paint when it arrives. */
  reset(urls: readonly string[]): void {
    for (const img of this.pictures.values()) {
      img.onload = null;
      img.src = '';
    }
    this.pictures.clear();
    for (const url of urls) {
      if (this.pictures.has(url)) continue;
      const img = new Image();
      img.onload = () => this.loaded();
      img.src = url;
      this.pictures.set(url, img);
    }
  }
}
