// The search panel's status line.

export function searchStatusText(state: { isSearching: boolean; error: string | null; totalMatches: number; truncated: boolean; maxResults: number }): string {
	if (state.isSearching) return 'Searching…';
	if (state.error) return state.error;
	const count = `${state.totalMatches} ${state.totalMatches === 1 ? 'match' : 'matches'}`;
	return state.truncated ? `${count} (cap ${state.maxResults})` : count;
}
