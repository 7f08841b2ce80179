// Runs a command: waits for its code, checks that it may run, runs it and shows its toast or failure.
import type { ToastOptions } from 'brenmoor-ui';
import { isCommandAvailable } from './command-context.helpers';
import { isCommandDisabled } from './command-manager.svelte';
import type { Command, CommandContext } from './types';

export interface CommandRunToasts {
	add(entry: ToastOptions): unknown;
	error?(message: string): unknown;
}

function failureText(err: unknown, label: string): string {
	const text = typeof err === 'string' ? err : err instanceof Error ? err.message : '';
	return text.trim() || `${label} failed`;
}

function toastOf(command: Command, ctx: CommandContext): ToastOptions | null {
	const data = command.toastData;
	if (!data) return null;
	if (typeof data !== 'function') return data;
	try {
		return data(ctx) ?? null;
	} catch (err) {
		console.error(`Command toast failed for "${command.id}"`, err);
		return null;
	}
}

export async function runCommand(command: Command, ctx: CommandContext, toasts: CommandRunToasts | undefined): Promise<boolean> {
	const loading = command.codeLoading?.();
	if (loading) {
		try {
			await loading;
		} catch (err) {
			console.error(`Command "${command.id}" could not load`, err);
			toasts?.error?.(failureText(err, command.label));
			return false;
		}
	}
	if (!isCommandAvailable(command, ctx) || isCommandDisabled(command, ctx)) return false;
	try {
		await command.action(ctx);
	} catch (err) {
		// An action that reports its own failures does not throw; what reaches here would
		// otherwise be seen by nobody.
		console.error(`Command "${command.id}" failed`, err);
		toasts?.error?.(failureText(err, command.label));
		return false;
	}
	const toast = toastOf(command, ctx);
	if (toast) toasts?.add(toast);
	return true;
}
