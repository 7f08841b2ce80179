// Native full screen for the player: the frame, else the video element, else the platform's own video full screen.
export type VideoFullscreenKind = 'standard' | 'webkit' | 'video-webkit';

type WebkitElement = HTMLElement & { webkitRequestFullscreen?: () => Promise<void> | void };
type WebkitVideo = HTMLVideoElement & {
	webkitEnterFullscreen?: () => void;
	webkitExitFullscreen?: () => void;
	webkitDisplayingFullscreen?: boolean;
};
type WebkitDocument = Document & { webkitFullscreenElement?: Element | null; webkitExitFullscreen?: () => Promise<void> | void };

async function request(element: WebkitElement): Promise<VideoFullscreenKind | null> {
	try {
		if (element.requestFullscreen) {
			await element.requestFullscreen();
			return 'standard';
		}
	} catch {
		// refused: try the next way
	}
	try {
		if (element.webkitRequestFullscreen) {
			await element.webkitRequestFullscreen();
			return 'webkit';
		}
	} catch {
		// refused
	}
	return null;
}

export async function enterVideoNativeFullscreen(container: HTMLElement, video: HTMLVideoElement | null): Promise<VideoFullscreenKind | null> {
	const onFrame = await request(container);
	if (onFrame) return onFrame;
	if (video) {
		const onVideo = await request(video);
		if (onVideo) return onVideo;
		try {
			const v = video as WebkitVideo;
			if (v.webkitEnterFullscreen) {
				v.webkitEnterFullscreen();
				return 'video-webkit';
			}
		} catch {
			// refused
		}
	}
	return null;
}

export function isVideoNativeFullscreen(container: HTMLElement | null, video: HTMLVideoElement | null): boolean {
	const doc = document as WebkitDocument;
	const active = doc.fullscreenElement ?? doc.webkitFullscreenElement ?? null;
	if (active && (active === container || active === video)) return true;
	return (video as WebkitVideo | null)?.webkitDisplayingFullscreen === true;
}

export async function exitVideoNativeFullscreen(video: HTMLVideoElement | null): Promise<void> {
	const doc = document as WebkitDocument;
	try {
		if (doc.fullscreenElement && doc.exitFullscreen) await doc.exitFullscreen();
		else if (doc.webkitFullscreenElement && doc.webkitExitFullscreen) await doc.webkitExitFullscreen();
		else (video as WebkitVideo | null)?.webkitExitFullscreen?.();
	} catch {
		// the platform keeps its state
	}
}

/** The application window's own full screen. */
export interface WindowFullscreen {
	isFullscreen(): Promise<boolean>;
	setFullscreen(value: boolean): Promise<void>;
}

/**
 * The player's full screen and the window's: when entering took the window full screen, leaving
 * (by the player's controls or by the platform) gives the window its own size back, also where
 * the document had no full-screen element to exit.
 */
export class VideoFullscreenSession {
	#window: WindowFullscreen;
	// None until the player entered; then whether the window was already full screen.
	#windowWasFullscreen: boolean | null = null;

	constructor(window: WindowFullscreen) {
		this.#window = window;
	}

	get entered(): boolean {
		return this.#windowWasFullscreen !== null;
	}

	async enter(container: HTMLElement, video: HTMLVideoElement | null): Promise<VideoFullscreenKind | null> {
		const was = await this.#window.isFullscreen().catch(() => false);
		const kind = await enterVideoNativeFullscreen(container, video);
		if (kind) this.#windowWasFullscreen = was;
		return kind;
	}

	async exit(video: HTMLVideoElement | null): Promise<void> {
		await exitVideoNativeFullscreen(video);
		await this.left();
	}

	/** The player's full screen has ended. */
	async left(): Promise<void> {
		const was = this.#windowWasFullscreen;
		this.#windowWasFullscreen = null;
		if (was !== false) return;
		try {
			if (await this.#window.isFullscreen()) await this.#window.setFullscreen(false);
		} catch {
			// the window keeps its state
		}
	}
}
