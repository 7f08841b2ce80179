// Fetches the running version's release notes and shows them once after an upgrade, or on demand.
import type { Component } from 'svelte';
import {
	FREE_SCREEN_MAX_WAIT_MS,
	FREE_SCREEN_POLL_MS,
	RELEASE_NOTES_BASE_URL,
	RELEASE_NOTES_MAX_BYTES,
	RELEASE_NOTES_TIMEOUT_MS
} from './release-notes.constants';
import {
	formatReleaseDate,
	normalizeVersion,
	readReleaseNotesPayload,
	releaseNotesUrl,
	shouldAutoShowReleaseNotes,
	type ReleaseNotesPayload
} from './release-notes.logic';

export interface ReleaseNotesModals {
	readonly hasModals: boolean;
	open(component: Component<any>, props?: Record<string, unknown>): Promise<unknown>;
	closeAll(): void;
}

export interface ReleaseNotesConfig {
	ready(): Promise<void>;
	readonly loadError: string | null;
	readonly lastDismissedReleaseNotesVersion: string | null;
	setLastDismissedReleaseNotesVersion(version: string | null): Promise<void>;
}

export interface ReleaseNotesHost {
	config: ReleaseNotesConfig;
	modals: ReleaseNotesModals;
	/** The running version as the shell reports it. */
	appVersion: () => Promise<string>;
	/** Opens a web or mail address in the system's program. */
	openUrl: (url: string) => Promise<unknown>;
	modal: Component<any>;
	fetch?: typeof fetch;
	baseUrl?: string;
	timeoutMs?: number;
	sleep?: (ms: number) => Promise<void>;
	now?: () => number;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export class ReleaseNotesService {
	#host: ReleaseNotesHost;

	constructor(host: ReleaseNotesHost) {
		this.#host = host;
	}

	/** The notes of a version, or null on any failure; nothing is shown. */
	async fetchReleaseNotes(version: string): Promise<ReleaseNotesPayload | null> {
		const url = releaseNotesUrl(this.#host.baseUrl ?? RELEASE_NOTES_BASE_URL, version);
		try {
			const response = await (this.#host.fetch ?? fetch)(url, {
				method: 'GET',
				credentials: 'omit',
				cache: 'no-store',
				signal: AbortSignal.timeout(this.#host.timeoutMs ?? RELEASE_NOTES_TIMEOUT_MS)
			});
			if (!response.ok) return null;
			const declared = Number(response.headers.get('content-length'));
			if (Number.isFinite(declared) && declared > RELEASE_NOTES_MAX_BYTES) return null;
			const text = await response.text();
			if (text.length > RELEASE_NOTES_MAX_BYTES) return null;
			return readReleaseNotesPayload(JSON.parse(text), normalizeVersion(version));
		} catch {
			return null;
		}
	}

	async currentVersion(): Promise<string | null> {
		try {
			const version = normalizeVersion(String(await this.#host.appVersion()));
			return version === '' ? null : version;
		} catch {
			return null;
		}
	}

	async openWhatsNewModal(payload: ReleaseNotesPayload, recordDismissal = false): Promise<void> {
		await this.#waitForFreeScreen();
		await this.#host.modals.open(this.#host.modal, {
			version: payload.version,
			releaseNotes: payload.release_notes,
			releaseDateLabel: formatReleaseDate(payload.release_date),
			openLink: (url: string) => void this.#host.openUrl(url).catch(() => {})
		});
		if (recordDismissal) await this.#store(payload.version);
	}

	/** A new user never sees the notes of the version they installed. */
	async seedReleaseNotesDismissalIfNeeded(): Promise<void> {
		const { config } = this.#host;
		await config.ready();
		// Saving after a failed load would write defaults over the user's config.toml.
		if (config.loadError !== null) return;
		if (config.lastDismissedReleaseNotesVersion) return;
		const current = await this.currentVersion();
		if (current !== null) await this.#store(current);
	}

	async maybeAutoOpenWhatsNewModal(): Promise<void> {
		await this.seedReleaseNotesDismissalIfNeeded();
		const current = await this.currentVersion();
		if (!shouldAutoShowReleaseNotes(current, this.#host.config.lastDismissedReleaseNotesVersion)) return;
		const payload = await this.fetchReleaseNotes(current!);
		if (payload) await this.openWhatsNewModal(payload, true);
	}

	async openWhatsNewForCurrentVersion(): Promise<void> {
		this.#host.modals.closeAll();
		const current = await this.currentVersion();
		if (current === null) return;
		const payload = await this.fetchReleaseNotes(current);
		if (payload) await this.openWhatsNewModal(payload);
	}

	async #store(version: string): Promise<void> {
		try {
			await this.#host.config.setLastDismissedReleaseNotesVersion(version);
		} catch {
			// the next start tries again
		}
	}

	async #waitForFreeScreen(): Promise<void> {
		const sleep = this.#host.sleep ?? pause;
		const now = this.#host.now ?? Date.now;
		const start = now();
		while (this.#host.modals.hasModals && now() - start < FREE_SCREEN_MAX_WAIT_MS) await sleep(FREE_SCREEN_POLL_MS);
	}
}
