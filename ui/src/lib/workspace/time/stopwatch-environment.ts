// What the window's stopwatches write through, given as the window starts (null in a window without
// them): their code loads with the first Time value drawn, or with the stopwatch list after the first rows.
import type { StopwatchEnvironment } from './time-stopwatches.svelte';

let provided: () => StopwatchEnvironment | null = () => null;

export function provideStopwatchEnvironment(env: () => StopwatchEnvironment | null): void {
	provided = env;
}

export const stopwatchEnvironment = (): StopwatchEnvironment | null => provided();
