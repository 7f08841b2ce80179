// What the Updates and About pages show, from the update state and the media tools' status.

export interface MediaToolStatus {
	available: boolean;
	path: string | null;
	version: string | null;
	bundled: boolean;
}

export const UNAVAILABLE_TOOL: MediaToolStatus = { available: false, path: null, version: null, bundled: false };

/** A status that is not one reads as not available. */
export function readToolStatus(value: unknown): MediaToolStatus {
	if (!value || typeof value !== 'object') return { ...UNAVAILABLE_TOOL };
	const v = value as Record<string, unknown>;
	return {
		available: v.available === true,
		path: typeof v.path === 'string' ? v.path : null,
		version: typeof v.version === 'string' ? v.version : null,
		bundled: v.bundled === true
	};
}

export interface ToolView {
	/** The first line of the version output, for the green tag. */
	versionTag: string | null;
	/** "Bundled with this install", "Using system install (PATH)" or nothing. */
	source: string | null;
	sourceTooltip: string | null;
}

export function toolView(status: MediaToolStatus): ToolView {
	const firstLine = status.version?.split(/\r?\n/)[0]?.trim() || null;
	if (!status.available || firstLine === null) return { versionTag: null, source: null, sourceTooltip: null };
	if (status.bundled) return { versionTag: firstLine, source: 'Bundled with this install', sourceTooltip: null };
	if (status.path) return { versionTag: firstLine, source: 'Using system install (PATH)', sourceTooltip: status.path };
	return { versionTag: firstLine, source: null, sourceTooltip: null };
}

export interface UpdateState {
	available: boolean;
	version: string | null;
	checking: boolean;
	checked: boolean;
	downloading: boolean;
	progress: number;
	error: string | null;
	errorSource?: 'check' | 'install' | null;
}

export const UPDATE_ERROR_NOTE = "Couldn't check for updates right now. Try again shortly.";

export interface UpdatesView {
	currentVersion: string;
	offer: { description: string; button: string } | null;
	latest: boolean;
	errorNote: string | null;
	/** The shell's own message of a failed install, which the note alone would misreport. */
	installError: string | null;
}

export function updatesView(appVersion: string, state: UpdateState): UpdatesView {
	return {
		currentVersion: appVersion ? `v${appVersion}` : '-',
		offer: state.available
			? {
					description: `Version ${state.version ?? ''} is ready to install.`,
					button: state.downloading ? `Installing ${state.progress}%` : 'Install & restart'
				}
			: null,
		latest: !state.available && state.checked && !state.checking && state.error === null,
		errorNote: state.error !== null ? UPDATE_ERROR_NOTE : null,
		installError: state.error !== null && state.errorSource === 'install' ? state.error : null
	};
}
