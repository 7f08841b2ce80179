// The toggle's data after its chevron is pressed: collapsed is stored as true, expanded as absent.
import type { ToggleBlockData } from './syntax';

export function toggleCollapsedData(data: ToggleBlockData, collapse: boolean): ToggleBlockData {
	const { collapsed: _was, ...rest } = data;
	return collapse ? { ...rest, collapsed: true } : rest;
}
