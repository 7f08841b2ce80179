declare global {
	namespace App {}

	/** Build-time flags (vite.config.ts): read them through `$lib/app/build-flags`. */
	const __QUOREX_DEVELOPMENT__: boolean;
	const __QUOREX_PERF__: boolean;
	const __QUOREX_PERF_SCOPES__: string;
	const __QUOREX_PERF_DETAIL__: boolean;
	const __QUOREX_PERF_SLOW_MS__: string;
	/** The plug-in frame page's version, set by the build (scripts/realm-page-plugin.ts); absent in tests. */
	const __QUOREX_REALM_PAGE_VERSION__: string | undefined;

	interface Window {
		/** Injected by the native window before page scripts run; absent in a browser tab. */
		__QUOREX__?: { label: string; secret: string; assets?: string };
		/** Set by index.html's early start: the replies it asked for (none: not done when asked ahead of its checks) and the event socket it opened. */
		__quorexEarlyStart?: {
			replies: Map<string, { name: string; args: Record<string, unknown>; reply: Promise<Response | null> }>;
			frames: unknown[];
			socket: WebSocket | null;
		};
	}
}

export {};
