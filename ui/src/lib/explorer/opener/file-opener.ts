// Opens what a person double-clicks, or picks among the Navigator's favourites, as the file
// opener decides. It never starts a program itself: the system open is the desktop's default
// application for the type (the shell's opener), and an application preference goes through
// the core's open-with command, which starts only handlers it lists for the file.
import type { Core } from '$lib/app/core.svelte';
import type { FileFacts, PreviewProvider } from '$lib/plugins/types';
import { openWithHandler } from '../open-with/open-with-handlers';
import { resolvePrimaryOpenAction, toDoubleClickAction, type DoubleClickAction, type OpenableFile, type PrimaryOpenAction } from './primary-open';

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export interface PreviewLookup {
	getProvider(id: string): PreviewProvider | undefined;
	getProviderForFile(file: FileFacts): PreviewProvider | undefined;
	getPageTabProviderForFile(file: FileFacts): PreviewProvider | undefined;
	/** Settles once the providers still loading are in. */
	ready?(): Promise<void>;
}

/** Plays a file at once in the application's audio player. */
export type AudioPlayer = (file: OpenableFile, providerId: string) => void;

// The audio player is not built yet: until it provides itself, an audio double-click only selects.
let audioPlayer: AudioPlayer | null = null;

export function provideAudioPlayer(player: AudioPlayer | null): void {
	audioPlayer = player;
}

export interface FileOpenerHost {
	invoke: Invoke;
	/** The shell's opener: the desktop's default application for the file's type. */
	openPath(path: string): Promise<unknown>;
	emit(id: string, payload: unknown): void;
	toastError(message: string): void;
	/** The stored open-with preferences by extension. */
	overrides(): Readonly<Record<string, string>>;
	previews: PreviewLookup;
	/** A favourite folder: focuses an explorer showing it, else opens it. */
	openExternalLocation?(path: string): Promise<unknown>;
	/** A favourite file shown by a preview: its page tab. */
	openFileTab?(path: string, options: { previewProviderId: string }): Promise<unknown>;
}

/** The refusal of a plug-in's open that would start another program. */
export const pluginProgramRefusal = (name: string) =>
	`Permission denied: plugins cannot open files in other programs, and "${name}" opens outside Quorex`;

const messageOf = (err: unknown) =>
	typeof err === 'string' && err ? err : err instanceof Error && err.message ? err.message : 'The file could not be opened';

export class FileOpener {
	readonly #host: FileOpenerHost;

	constructor(host: FileOpenerHost) {
		this.#host = host;
	}

	resolve(file: OpenableFile): PrimaryOpenAction {
		const previews = this.#host.previews;
		return resolvePrimaryOpenAction(
			file,
			this.#host.overrides(),
			(f) => previews.getProviderForFile(f as unknown as FileFacts),
			(id) => previews.getProvider(id),
			(f) => previews.getPageTabProviderForFile(f as unknown as FileFacts)
		);
	}

	// The built-in previews may still be loading: an open waits for them before it chooses.
	async #resolveOnceReady(file: OpenableFile): Promise<PrimaryOpenAction> {
		await this.#host.previews.ready?.();
		return this.resolve(file);
	}

	resolveDoubleClickAction(file: OpenableFile): DoubleClickAction {
		return toDoubleClickAction(this.resolve(file));
	}

	async handleFileDoubleClick<F extends OpenableFile>(
		file: F,
		openFullscreen: (file: F, providerId: string) => void,
		navigateTo: (path: string) => unknown,
		selectFile?: (file: F) => void,
		options: { byPlugin?: boolean } = {}
	): Promise<void> {
		const action = await this.#resolveOnceReady(file);
		// No permission a plug-in holds covers starting a program: the system and application opens stay the person's.
		if (options.byPlugin && (action.type === 'system' || action.type === 'app')) throw new Error(pluginProgramRefusal(file.name));
		switch (action.type) {
			case 'navigate':
				await navigateTo(file.path);
				return;
			case 'preview':
				selectFile?.(file);
				openFullscreen(file, action.providerId);
				return;
			case 'audio':
				selectFile?.(file);
				audioPlayer?.(file, action.providerId);
				return;
			default:
				await this.#openOutside(file, action);
		}
	}

	async handleFavoriteFileOpen(file: OpenableFile): Promise<void> {
		const action = await this.#resolveOnceReady(file);
		switch (action.type) {
			case 'navigate':
				await this.#host.openExternalLocation?.(file.path)?.catch(() => {});
				return;
			case 'preview':
				await this.#host.openFileTab?.(file.path, { previewProviderId: action.providerId })?.catch(() => {});
				return;
			case 'audio':
				audioPlayer?.(file, action.providerId);
				return;
			default:
				await this.#openOutside(file, action);
		}
	}

	/** Opens the file with the desktop's default application; a failure shows the shell's message. */
	async openWithSystem(file: OpenableFile): Promise<boolean> {
		try {
			await this.#host.openPath(file.path);
		} catch (err) {
			this.#host.toastError(messageOf(err));
			return false;
		}
		this.#host.emit('core.file.opened', { path: file.path });
		return true;
	}

	async #openOutside(file: OpenableFile, action: PrimaryOpenAction): Promise<void> {
		if (action.type !== 'app') {
			await this.openWithSystem(file);
			return;
		}
		await openWithHandler(this.#host.invoke, this.#host.emit, file.path, action.appBundlePath).catch((err) =>
			this.#host.toastError(messageOf(err))
		);
	}
}

/** The opener of one window, on its core's bridge, preferences and preview registry. */
export function fileOpenerFor(core: Core, toastError: (message: string) => void): FileOpener {
	return new FileOpener({
		invoke: core.bridge.invoke,
		openPath: (path) => core.bridge.invokePlugin('opener', 'open_path', { path }),
		emit: (id, payload) => {
			try {
				core.events.emit(id, payload);
			} catch (err) {
				console.error(`Could not emit ${id}:`, err);
			}
		},
		toastError,
		overrides: () => core.config.openWithOverrides,
		previews: core.registries.previews,
		openExternalLocation: async (path) => core.center?.openExternalLocation(path),
		// The center takes the provider beside its own options.
		openFileTab: async (path, options) => core.center?.openFileTab(path, { skipReplacement: false, ...options })
	});
}
