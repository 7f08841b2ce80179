// Looks for a newer version through the shell's updater plug-in, installs it and relaunches.
import type { CoreModule, PluginInvoke } from './core.svelte';
import { errorMessage } from './error';

export const UPDATE_CHECK_DELAY_MS = 5_000;
export const UPDATE_POLL_INTERVAL_MS = 6 * 60 * 60 * 1000;
/** Kept for older callers. */
export const UPDATE_CHECK_INTERVAL_MS = UPDATE_POLL_INTERVAL_MS;

export interface AvailableUpdate {
	version: string;
	currentVersion: string | null;
	date: string | null;
	body: string | null;
	rid: number | null;
}

/** What the download reports, as the updater's channel names it. */
export type DownloadEvent =
	| { event: 'Started'; data?: { contentLength?: number | null } }
	| { event: 'Progress'; data: { chunkLength: number } }
	| { event: 'Finished' };

export interface UpdateManagerOptions {
	invokePlugin: PluginInvoke;
	/** The window's events, on which the shell tells the download's steps. */
	listen?: <T>(event: string, handler: (payload: T) => void) => Promise<() => void>;
	/** Opens the settings window at a category. */
	openSettings: (category: string) => Promise<unknown> | void;
	/** Downloads and installs through the update's handle; the shell's plug-in by default. */
	install?: (update: AvailableUpdate, onEvent: (event: DownloadEvent) => void) => Promise<void>;
}

let downloads = 0;

/** The shell's download and install, its steps told on an event of this download's own. */
export async function installThroughShell(
	options: Pick<UpdateManagerOptions, 'invokePlugin' | 'listen'>,
	update: AvailableUpdate,
	onEvent: (event: DownloadEvent) => void
): Promise<void> {
	const event = `quorex-update-download:${Date.now()}-${++downloads}`;
	const stop = options.listen ? await options.listen<DownloadEvent>(event, onEvent).catch(() => null) : null;
	const args: Record<string, unknown> = update.rid !== null ? { rid: update.rid } : {};
	if (stop) args.progressEvent = event;
	try {
		await options.invokePlugin('updater', 'download_and_install', args);
	} finally {
		stop?.();
	}
	// The last steps may come after the answer, which says the install is done.
	onEvent({ event: 'Finished' });
}

const text = (value: unknown) => (typeof value === 'string' ? value : null);

/** The plug-in answers null when there is nothing newer, else the update it found. */
export function readUpdateAnswer(answer: unknown): AvailableUpdate | null {
	const a = answer as Record<string, unknown> | null;
	if (!a || typeof a !== 'object' || a.available !== true || typeof a.version !== 'string') return null;
	return {
		version: a.version,
		currentVersion: text(a.currentVersion),
		date: text(a.date),
		body: text(a.body),
		rid: typeof a.rid === 'number' ? a.rid : null
	};
}

/** The reason no update server could be reached (offline), when the answer says so. */
export function unreachableReason(answer: unknown): string | null {
	const a = answer as Record<string, unknown> | null;
	return a && typeof a === 'object' && typeof a.unreachable === 'string' ? a.unreachable : null;
}

export class UpdateManager implements CoreModule {
	available = $state(false);
	version = $state<string | null>(null);
	notes = $state<string | null>(null);
	checking = $state(false);
	downloading = $state(false);
	progress = $state(0);
	error = $state<string | null>(null);
	/** Which step set `error`: the page shows an install's own message under its note. */
	errorSource = $state<'check' | 'install' | null>(null);
	checked = $state(false);

	#options: UpdateManagerOptions;
	#handle: AvailableUpdate | null = null;
	#timer: ReturnType<typeof setTimeout> | null = null;
	#interval: ReturnType<typeof setInterval> | null = null;

	constructor(options: UpdateManagerOptions) {
		this.#options = options;
	}

	/** The footer badge shows while an update is available and not downloading. */
	get visible(): boolean {
		return this.available && !this.downloading;
	}

	init(): void {
		if (this.#timer || this.#interval) return;
		this.#timer = setTimeout(() => {
			this.#timer = null;
			void this.checkForUpdates();
		}, UPDATE_CHECK_DELAY_MS);
		this.#interval = setInterval(() => void this.checkForUpdates(), UPDATE_POLL_INTERVAL_MS);
	}

	destroy(): void {
		if (this.#timer) clearTimeout(this.#timer);
		if (this.#interval) clearInterval(this.#interval);
		this.#timer = null;
		this.#interval = null;
	}

	/** Resolves to whether an update is available; a running check or install answers the current value. */
	async checkForUpdates(): Promise<boolean> {
		if (this.checking || this.downloading) return this.available;
		this.checking = true;
		this.#setError(null, null);
		try {
			const answer = await this.#options.invokePlugin('updater', 'check', {});
			// Offline is a failed check like any other, only not a failed call.
			const unreachable = unreachableReason(answer);
			if (unreachable !== null) {
				this.#setError(unreachable, 'check');
				return false;
			}
			const found = readUpdateAnswer(answer);
			this.checked = true;
			this.#handle = found;
			this.available = found !== null;
			this.version = found?.version ?? null;
			this.notes = found?.body ?? null;
			return this.available;
		} catch (err) {
			this.#setError(errorMessage(err), 'check');
			return false;
		} finally {
			this.checking = false;
		}
	}

	/** Kept for older callers. */
	async check(): Promise<void> {
		await this.checkForUpdates();
	}

	/** Downloads and installs the offered update, then relaunches; a failure keeps the offer. */
	async downloadAndInstall(): Promise<void> {
		const handle = this.#handle;
		if (!handle || this.downloading) return;
		this.downloading = true;
		this.progress = 0;
		this.#setError(null, null);
		let total = 0;
		let downloaded = 0;
		const onEvent = (e: DownloadEvent) => {
			if (e.event === 'Started') {
				total = e.data?.contentLength ?? 0;
				this.progress = 0;
			} else if (e.event === 'Progress') {
				downloaded += e.data.chunkLength;
				this.progress = total > 0 ? Math.round((downloaded / total) * 100) : 0;
			} else if (e.event === 'Finished') this.progress = 100;
		};
		try {
			await (this.#options.install ?? ((update, report) => installThroughShell(this.#options, update, report)))(handle, onEvent);
			await this.#options.invokePlugin('process', 'restart', {});
		} catch (err) {
			this.#setError(errorMessage(err), 'install');
			this.downloading = false;
		}
	}

	open(): void {
		void Promise.resolve(this.#options.openSettings('updates')).catch(() => {});
	}

	#setError(message: string | null, source: 'check' | 'install' | null): void {
		this.error = message;
		this.errorSource = source;
	}
}
