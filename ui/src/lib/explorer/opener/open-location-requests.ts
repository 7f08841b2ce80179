// Locations other windows ask the main window to open (the settings window has no explorer):
// "quorex-open-location" with {path, disposition}, opened in this window's explorer.

export const OPEN_LOCATION_EVENT = 'quorex-open-location';

export type OpenLocationDisposition = 'current' | 'new-tab';

export interface OpenLocationRequest {
	path: string;
	disposition: OpenLocationDisposition;
}

/** A request as it arrives from another window; anything else is null. */
export function parseOpenLocationRequest(payload: unknown): OpenLocationRequest | null {
	if (typeof payload !== 'object' || payload === null) return null;
	const { path, disposition } = payload as Record<string, unknown>;
	if (typeof path !== 'string' || path === '') return null;
	if (disposition !== 'current' && disposition !== 'new-tab') return null;
	return { path, disposition };
}

export interface OpenLocationHost {
	listen<T>(event: string, handler: (payload: T) => void): Promise<() => void>;
	center(): { openExternalLocation(path: string, options: { disposition: OpenLocationDisposition }): Promise<unknown> } | null;
	notifyError(message: string): void;
}

const messageOf = (err: unknown) => (typeof err === 'string' ? err : err instanceof Error ? err.message : String(err));

/** Opens each well-formed request; answers how to stop listening. */
export function startOpenLocationRequests(host: OpenLocationHost): () => void {
	let stopped = false;
	let off: (() => void) | null = null;
	host
		.listen<unknown>(OPEN_LOCATION_EVENT, (payload) => {
			const request = parseOpenLocationRequest(payload);
			const center = host.center();
			if (!request || !center) return;
			center.openExternalLocation(request.path, { disposition: request.disposition }).catch((err) => host.notifyError(messageOf(err)));
		})
		.then((unlisten) => (stopped ? unlisten() : (off = unlisten)))
		.catch(() => {});
	return () => {
		stopped = true;
		off?.();
	};
}

/** What the settings window sends to the main window. */
export const requestOpenLocation = (
	invokePlugin: (plugin: string, command: string, args: Record<string, unknown>) => Promise<unknown>,
	request: OpenLocationRequest
): Promise<unknown> => invokePlugin('event', 'emit_to', { target: 'main', event: OPEN_LOCATION_EVENT, payload: request });
