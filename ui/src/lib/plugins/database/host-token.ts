// The core's token for the interface's own plug-in database layer: a statement that names no
// plug-in carries it, or the core refuses it. Asked once per page; plug-in frames never reach
// the command.
type Invoke = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

const tokens = new WeakMap<object, Promise<string>>();

export function hostToken(invoke: Invoke): Promise<string> {
	let token = tokens.get(invoke);
	if (!token) {
		token = invoke<string>('plugin_database_host_token_cmd', {});
		tokens.set(invoke, token);
		// A failed request is asked again next time.
		token.catch(() => tokens.delete(invoke));
	}
	return token;
}
