import monoData from './data/brenmoor-mono.json';
import coloredData from './data/brenmoor-colored.json';
import { iconRegistry, type IconSetData } from './registry.svelte';

export const brenmoorMonoCollection = monoData as unknown as IconSetData;
export const brenmoorColoredCollection = coloredData as unknown as IconSetData;

let monoRegistered = false;
let coloredRegistered = false;

export function registerBrenmoorMono(): void {
	if (monoRegistered) return;
	monoRegistered = true;
	iconRegistry.add(brenmoorMonoCollection);
}

export function registerBrenmoorColored(): void {
	if (coloredRegistered) return;
	coloredRegistered = true;
	iconRegistry.add(brenmoorColoredCollection);
}

export function registerBrenmoorIcons(): void {
	registerBrenmoorMono();
	registerBrenmoorColored();
}
