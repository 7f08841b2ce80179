// Date formats moved to the workspace feature; explorer callers keep this path.
export * from '$lib/workspace/formatting/date-display';
