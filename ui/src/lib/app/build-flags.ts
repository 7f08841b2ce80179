// What the interface was built as (set by vite.config.ts from the build's environment).

/** A development build: the author window, element picking and performance traces. */
export const isDevelopmentBuild: boolean = __QUOREX_DEVELOPMENT__;

/** The trace settings as the build gave them; traces also need a development build. */
export const perfBuildSettings = {
	enabled: __QUOREX_PERF__,
	scopes: __QUOREX_PERF_SCOPES__,
	detail: __QUOREX_PERF_DETAIL__,
	slowMs: __QUOREX_PERF_SLOW_MS__
} as const;
